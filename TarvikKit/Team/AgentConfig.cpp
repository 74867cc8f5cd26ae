/*
 * Assembles the catalogue agent for a role and converts configurations to and from JSON. A
 * built-in agent joins an identity, a brief holding only a personality, and the capabilities its
 * role's standard grant does not deny. The creation time is fixed, so equal arguments give equal
 * records.
 */
#include "TarvikKit/Team/AgentConfig.hpp"

#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikPlatform/Json.hpp"

namespace {

// The order within a pair matters, because records compare these vectors element by element. A
// custom role gets no traits.
std::vector<TarvikPersonality> personalityOf(TarvikAgentRole role)
{
    using P = TarvikPersonality;
    switch (role) {
    case TarvikAgentRole::designer: return {P::creative, P::skeptical};
    case TarvikAgentRole::architect: return {P::analytical, P::thorough};
    case TarvikAgentRole::engineer: return {P::pragmatic, P::concise};
    case TarvikAgentRole::researcher: return {P::thorough, P::analytical};
    case TarvikAgentRole::qa: return {P::skeptical, P::thorough};
    case TarvikAgentRole::security: return {P::skeptical, P::analytical};
    case TarvikAgentRole::product: return {P::concise, P::pragmatic};
    case TarvikAgentRole::custom: break;
    }
    return {};
}

// Every catalogue agent carries the same creation time, 2025-08-12 12:00:00 UTC, so that built-in
// records compare equal whenever they are built.
constexpr double builtInCreation = 1755000000;

} // namespace

TarvikAgentConfig TarvikAgentConfig::builtIn(TarvikAgentRole role, std::string id, std::string name)
{
    // Copied before the id is moved from: the order in which arguments are initialised is
    // unspecified, so passing the id both moved and as a handle could read an emptied string.
    const std::string handle = id;
    TarvikAgentIdentity identity(std::move(id), std::move(name), handle, role, "", "", true,
                                 tarvik::Date::fromUnix(builtInCreation));
    TarvikAgentBrief brief;
    brief.personality = personalityOf(role);
    return {std::move(identity), std::move(brief), TarvikAgentGrant::standard(role).requested()};
}

namespace tarvik::json {

Value Coding<TarvikAgentConfig>::encode(const TarvikAgentConfig& value)
{
    return ObjectWriter()
        .set("identity", value.identity)
        .set("brief", value.brief)
        .set("requestedCapabilities", value.requestedCapabilities)
        .take();
}

TarvikAgentConfig Coding<TarvikAgentConfig>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Positional, so the order must follow the declaration of the struct's fields.
    return {o.required<TarvikAgentIdentity>("identity"), o.required<TarvikAgentBrief>("brief"),
            o.required<std::vector<TarvikCapability>>("requestedCapabilities")};
}

} // namespace tarvik::json
