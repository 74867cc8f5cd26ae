/*
 * Builds the scopes that carry a value and translates scopes to and from JSON. A scope is written
 * as its case name with a payload object holding the value under "_0", and decoding goes back
 * through the same factories, so a scope read from JSON fills just the field its kind uses.
 */
#include "TarvikKit/Rules/RuleScope.hpp"

#include "TarvikPlatform/Json.hpp"

#include <array>

TarvikRuleScope TarvikRuleScope::files(std::string pattern)
{
    TarvikRuleScope scope(Kind::files);
    scope.m_pattern = std::move(pattern);
    return scope;
}

TarvikRuleScope TarvikRuleScope::agents(std::vector<std::string> names)
{
    TarvikRuleScope scope(Kind::agents);
    scope.m_names = std::move(names);
    return scope;
}

TarvikRuleScope TarvikRuleScope::task(tarvik::Uuid id)
{
    TarvikRuleScope scope(Kind::task);
    scope.m_task = id;
    return scope;
}

namespace tarvik::json {

namespace {

// Indexed by the numeric value of Kind when encoding and cast back to it when decoding, so the
// order must match the enum: index 2 is "agents" both ways.
constexpr std::array<std::string_view, 4> caseNames{"everywhere", "files", "agents", "task"};

} // namespace

Value Coding<TarvikRuleScope>::encode(const TarvikRuleScope& value)
{
    using Kind = TarvikRuleScope::Kind;
    // Stays an empty object for `everywhere`, which has no value to write.
    Value payload = Value::object();
    switch (value.kind()) {
    case Kind::everywhere: break;
    case Kind::files: payload = ObjectWriter().set("_0", value.pattern()).take(); break;
    case Kind::agents: payload = ObjectWriter().set("_0", value.names()).take(); break;
    case Kind::task: payload = ObjectWriter().set("_0", value.taskID()).take(); break;
    }
    return encodeCase(caseNames[static_cast<std::size_t>(value.kind())], std::move(payload));
}

TarvikRuleScope Coding<TarvikRuleScope>::decode(const Value& value, const Path& path)
{
    using Kind = TarvikRuleScope::Kind;
    const CaseEntry entry = readCase(value, path, caseNames);
    const Path payloadPath = path.child(caseNames[entry.index]);
    const ObjectReader payload(*entry.payload, payloadPath);
    switch (static_cast<Kind>(entry.index)) {
    case Kind::everywhere: break;
    case Kind::files: return TarvikRuleScope::files(payload.required<std::string>("_0"));
    case Kind::agents: return TarvikRuleScope::agents(payload.required<std::vector<std::string>>("_0"));
    case Kind::task: return TarvikRuleScope::task(payload.required<Uuid>("_0"));
    }
    // Reached by `everywhere`, whose payload fields are not read.
    return TarvikRuleScope::everywhere();
}

} // namespace tarvik::json
