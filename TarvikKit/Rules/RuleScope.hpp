#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// Where a rule applies: everywhere, to files matching a glob pattern, to agents with one of the
// named roles or capabilities, or to one task.
class TarvikRuleScope {
public:
    enum class Kind { everywhere, files, agents, task };

    static TarvikRuleScope everywhere() { return TarvikRuleScope(Kind::everywhere); }
    static TarvikRuleScope files(std::string pattern);
    static TarvikRuleScope agents(std::vector<std::string> names);
    static TarvikRuleScope task(tarvik::Uuid id);

    Kind kind() const { return m_kind; }
    // The glob pattern of `files`; empty otherwise.
    const std::string& pattern() const { return m_pattern; }
    // The names of `agents`; empty otherwise.
    const std::vector<std::string>& names() const { return m_names; }
    // The task of `task`; the nil id otherwise.
    const tarvik::Uuid& taskID() const { return m_task; }

    friend bool operator==(const TarvikRuleScope&, const TarvikRuleScope&) = default;

private:
    explicit TarvikRuleScope(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::string m_pattern;
    std::vector<std::string> m_names;
    tarvik::Uuid m_task{};
};

template <>
struct tarvik::json::Coding<TarvikRuleScope> {
    static Value encode(const TarvikRuleScope& value);
    static TarvikRuleScope decode(const Value& value, const Path& path);
};
