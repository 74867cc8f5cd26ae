#pragma once

#include "TarvikKit/Rules/Enforcement.hpp"
#include "TarvikKit/Rules/RuleOrigin.hpp"
#include "TarvikKit/Rules/RuleScope.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

struct TarvikAgentDefinition;

// One written instruction agents working on a project must (hard) or should (soft) follow.
struct TarvikRule {
    std::string id;
    std::int64_t version = 1;
    std::string name;
    std::string text;
    TarvikRuleScope scope = TarvikRuleScope::everywhere();
    TarvikRuleOrigin origin = TarvikRuleOrigin::project;
    TarvikEnforcement enforcement = TarvikEnforcement::soft;
    std::string source;

    // Whether the scope covers work on these paths, by this agent, for this task.
    bool applies(const std::set<std::string>& toFiles, const TarvikAgentDefinition* agent,
                 const std::optional<tarvik::Uuid>& taskID) const;

    friend bool operator==(const TarvikRule&, const TarvikRule&) = default;
};

template <>
struct tarvik::json::Coding<TarvikRule> {
    static Value encode(const TarvikRule& value);
    static TarvikRule decode(const Value& value, const Path& path);
};
