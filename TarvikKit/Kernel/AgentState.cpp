/*
 * Implements the agent state as a case plus at most one payload. The factories set the payload
 * that belongs to their case, and the accessors give it out only for that case. Naming, hashing
 * and JSON encoding all go through these accessors, so none of them has to know which payload
 * field is in use. Decoding goes back through the factories.
 */
#include "TarvikKit/Kernel/AgentState.hpp"

#include "TarvikPlatform/Json.hpp"

#include <array>

namespace {

// Built from the same macro list as Kind, so a case's numeric value is its index here. Both
// caseName and decode depend on that match.
constexpr std::array caseNames{TARVIK_ENUMERATE_AGENT_STATES(TARVIK_ENUM_NAME)};

} // namespace

std::string_view caseName(TarvikAgentState::Kind c)
{
    return caseNames[static_cast<std::size_t>(c)];
}

TarvikAgentState TarvikAgentState::waiting(TarvikWaitReason reason)
{
    TarvikAgentState state(Kind::waiting);
    state.m_waitReason = reason;
    return state;
}

TarvikAgentState TarvikAgentState::blocked(TarvikBlockReason reason)
{
    TarvikAgentState state(Kind::blocked);
    state.m_blockReason = reason;
    return state;
}

TarvikAgentState TarvikAgentState::failed(std::string what)
{
    TarvikAgentState state(Kind::failed);
    state.m_failure = std::move(what);
    return state;
}

// The field holds a default value in other cases too, so the case is tested first; without that, a
// running agent would appear to have a wait reason.
std::optional<TarvikWaitReason> TarvikAgentState::waitReason() const
{
    if (m_kind == Kind::waiting)
        return m_waitReason;
    return std::nullopt;
}

std::optional<TarvikBlockReason> TarvikAgentState::blockReason() const
{
    if (m_kind == Kind::blocked)
        return m_blockReason;
    return std::nullopt;
}

std::optional<std::string> TarvikAgentState::failure() const
{
    if (m_kind == Kind::failed)
        return m_failure;
    return std::nullopt;
}

// A blocked agent with the reason loop gives "blocked:loop". Failure text is left out, so two
// different failures share the name "failed" though they compare unequal.
std::string TarvikAgentState::name() const
{
    std::string text(caseName(m_kind));
    if (auto reason = waitReason())
        text.append(":").append(tarvik::rawName(*reason));
    else if (auto reason = blockReason())
        text.append(":").append(tarvik::rawName(*reason));
    return text;
}

// Waiting, paused and blocked agents do not count, so an agent that waits for another leaves room
// for it under the limit tested by TarvikKernel::mayStart.
bool TarvikAgentState::isActive() const
{
    switch (m_kind) {
    case Kind::planning:
    case Kind::running:
    case Kind::verifying:
    case Kind::recovering: return true;
    default: return false;
    }
}

// These are the two states from which the transition table allows no move.
bool TarvikAgentState::isTerminal() const
{
    return m_kind == Kind::completed || m_kind == Kind::cancelled;
}

// Mixes in the same case and payload that equality compares, so equal states hash alike; a new
// payload belongs in both.
std::size_t std::hash<TarvikAgentState>::operator()(const TarvikAgentState& state) const noexcept
{
    std::size_t seed = static_cast<std::size_t>(state.kind());
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    if (auto reason = state.waitReason())
        mix(static_cast<std::size_t>(*reason));
    if (auto reason = state.blockReason())
        mix(static_cast<std::size_t>(*reason));
    if (auto text = state.failure())
        mix(std::hash<std::string>{}(*text));
    return seed;
}

namespace tarvik::json {

// A case without a payload still writes an empty object under its name, which decode then reads as
// the payload.
Value Coding<TarvikAgentState>::encode(const TarvikAgentState& state)
{
    ObjectWriter payload;
    if (auto reason = state.waitReason())
        payload.set("_0", *reason);
    else if (auto reason = state.blockReason())
        payload.set("_0", *reason);
    else if (auto text = state.failure())
        payload.set("_0", *text);
    return encodeCase(caseName(state.kind()), payload.take());
}

TarvikAgentState Coding<TarvikAgentState>::decode(const Value& value, const Path& path)
{
    using Kind = TarvikAgentState::Kind;
    const auto entry = readCase(value, path, caseNames);
    const auto kind = static_cast<Kind>(entry.index);
    // The path is extended by the case name, so that a payload field is read with its place inside
    // that case.
    const Path payloadPath = path.child(caseNames[entry.index]);
    const ObjectReader payload(*entry.payload, payloadPath);
    switch (kind) {
    case Kind::created: return TarvikAgentState::created();
    case Kind::initializing: return TarvikAgentState::initializing();
    case Kind::ready: return TarvikAgentState::ready();
    case Kind::planning: return TarvikAgentState::planning();
    case Kind::running: return TarvikAgentState::running();
    case Kind::waiting: return TarvikAgentState::waiting(payload.required<TarvikWaitReason>("_0"));
    case Kind::verifying: return TarvikAgentState::verifying();
    case Kind::completed: return TarvikAgentState::completed();
    case Kind::paused: return TarvikAgentState::paused();
    case Kind::blocked: return TarvikAgentState::blocked(payload.required<TarvikBlockReason>("_0"));
    case Kind::failed: return TarvikAgentState::failed(payload.required<std::string>("_0"));
    case Kind::recovering: return TarvikAgentState::recovering();
    case Kind::cancelled: return TarvikAgentState::cancelled();
    }
    // Each listed case returns from the switch, so this is reached only with an index that matches
    // none of them.
    throwCorrupted(path, "object", "Unknown agent state.");
}

} // namespace tarvik::json
