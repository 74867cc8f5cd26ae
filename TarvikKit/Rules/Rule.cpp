/*
 * Tells whether a rule covers given work and turns rules into JSON and back.
 * TarvikRuleEngine::relevant calls `applies` on each rule, and the kind of scope picks the one
 * test that counts: task id, agent or paths. The helpers above it do the matching for agents and
 * paths.
 */
#include "TarvikKit/Rules/Rule.hpp"

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Team/Glob.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace {

// The text after the last "/", a trailing "/" ignored.
std::string_view lastComponent(std::string_view path)
{
    // Stopping at one character keeps "/" itself intact; "src/ui/" shrinks to "src/ui" and yields
    // "ui".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// A pattern without "/" may also match the last component alone: "Makefile" covers "src/Makefile",
// while "lib/Makefile" must match the whole path.
bool coversPath(const std::string& pattern, const std::string& path)
{
    if (TarvikGlob::matches(path, pattern))
        return true;
    return pattern.find('/') == std::string::npos && TarvikGlob::matches(lastComponent(path), pattern);
}

// Ignores case by lowering both sides; one hit on the role or a capability is enough, and an empty
// list covers no agent.
bool coversAgent(const std::vector<std::string>& names, const TarvikAgentDefinition& agent)
{
    std::set<std::string> wanted;
    for (const std::string& name : names)
        wanted.insert(tarvik::text::lowercased(name));
    if (wanted.contains(tarvik::text::lowercased(agent.role)))
        return true;
    return std::ranges::any_of(agent.capabilities,
                               [&](const std::string& c) { return wanted.contains(tarvik::text::lowercased(c)); });
}

} // namespace

bool TarvikRule::applies(const std::set<std::string>& toFiles, const TarvikAgentDefinition* agent,
                         const std::optional<tarvik::Uuid>& taskID) const
{
    switch (scope.kind()) {
    case TarvikRuleScope::Kind::everywhere: return true;
    // Without a task id the rule does not apply; likewise an agent rule when `agent` is null.
    case TarvikRuleScope::Kind::task: return taskID && *taskID == scope.taskID();
    case TarvikRuleScope::Kind::agents: return agent && coversAgent(scope.names(), *agent);
    case TarvikRuleScope::Kind::files:
        // With no paths given, a file rule applies whatever its pattern.
        return toFiles.empty() ||
               std::ranges::any_of(toFiles, [&](const std::string& path) { return coversPath(scope.pattern(), path); });
    }
    return false;
}

namespace tarvik::json {

Value Coding<TarvikRule>::encode(const TarvikRule& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("version", value.version)
        .set("name", value.name)
        .set("text", value.text)
        .set("scope", value.scope)
        .set("origin", value.origin)
        .set("enforcement", value.enforcement)
        .set("source", value.source)
        .take();
}

TarvikRule Coding<TarvikRule>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The values go in by position, so they must follow the field order of TarvikRule.
    return {o.required<std::string>("id"),
            o.required<std::int64_t>("version"),
            o.required<std::string>("name"),
            o.required<std::string>("text"),
            o.required<TarvikRuleScope>("scope"),
            o.required<TarvikRuleOrigin>("origin"),
            o.required<TarvikEnforcement>("enforcement"),
            o.required<std::string>("source")};
}

} // namespace tarvik::json
