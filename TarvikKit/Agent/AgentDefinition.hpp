#pragma once

#include "TarvikKit/Agent/AgentOrigin.hpp"
#include "TarvikKit/Agent/Autonomy.hpp"
#include "TarvikKit/Agent/CapabilityGrant.hpp"
#include "TarvikKit/Agent/Domain.hpp"
#include "TarvikKit/Agent/ModelChoice.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What an agent is: identity, origin, field of work, abilities, grant, autonomy, model and how
// many further agents it may start. Field defaults are those a JSON object without the key
// reads as.
struct TarvikAgentDefinition {
    std::string id;
    std::int64_t version = 1;
    TarvikAgentOrigin origin = TarvikAgentOrigin::builtIn;
    TarvikDomain domain = TarvikDomain::custom;
    std::string name;
    std::string role;
    std::string summary;
    std::string mission;
    std::vector<std::string> capabilities;
    std::vector<std::string> skills;
    std::map<std::string, std::string> skillNotes;
    std::vector<std::string> ruleIDs;
    TarvikCapabilityGrant grant = TarvikCapabilityGrant::readOnly();
    TarvikAutonomy autonomy = TarvikAutonomy::suggest;
    std::optional<TarvikModelChoice> model;
    std::int64_t maySpawn = 0;
    std::int64_t maxDepth = 2;

    // Whether one of `capabilities` equals `capability`, both lower-cased; whole text only.
    bool claims(std::string_view capability) const;

    // Each skill in order with its note, when `skillNotes` holds one under exactly that name.
    std::vector<std::pair<std::string, std::optional<std::string>>> describedSkills() const;

    friend bool operator==(const TarvikAgentDefinition&, const TarvikAgentDefinition&) = default;
};

template <>
struct tarvik::json::Coding<TarvikAgentDefinition> {
    static Value encode(const TarvikAgentDefinition& value);
    static TarvikAgentDefinition decode(const Value& value, const Path& path);
};
