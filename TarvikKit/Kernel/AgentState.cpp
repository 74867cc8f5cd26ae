#include "TarvikKit/Kernel/AgentState.hpp"

#include "TarvikPlatform/Json.hpp"

#include <array>

namespace {

constexpr std::array<std::string_view, 13> caseNames{"created", "initializing", "ready",     "planning", "running",
                                                     "waiting", "verifying",    "completed", "paused",   "blocked",
                                                     "failed",  "recovering",   "cancelled"};

} // namespace

std::string_view caseName(TarvikAgentState::Case c)
{
    return caseNames[static_cast<std::size_t>(c)];
}

TarvikAgentState TarvikAgentState::waiting(TarvikWaitReason reason)
{
    TarvikAgentState state(Case::waiting);
    state.m_waitReason = reason;
    return state;
}

TarvikAgentState TarvikAgentState::blocked(TarvikBlockReason reason)
{
    TarvikAgentState state(Case::blocked);
    state.m_blockReason = reason;
    return state;
}

TarvikAgentState TarvikAgentState::failed(std::string what)
{
    TarvikAgentState state(Case::failed);
    state.m_failure = std::move(what);
    return state;
}

std::optional<TarvikWaitReason> TarvikAgentState::waitReason() const
{
    if (m_case == Case::waiting)
        return m_waitReason;
    return std::nullopt;
}

std::optional<TarvikBlockReason> TarvikAgentState::blockReason() const
{
    if (m_case == Case::blocked)
        return m_blockReason;
    return std::nullopt;
}

std::optional<std::string> TarvikAgentState::failure() const
{
    if (m_case == Case::failed)
        return m_failure;
    return std::nullopt;
}

std::string TarvikAgentState::name() const
{
    std::string text(caseName(m_case));
    if (auto reason = waitReason())
        text.append(":").append(tarvik::rawName(*reason));
    else if (auto reason = blockReason())
        text.append(":").append(tarvik::rawName(*reason));
    return text;
}

bool TarvikAgentState::isActive() const
{
    switch (m_case) {
    case Case::planning:
    case Case::running:
    case Case::verifying:
    case Case::recovering: return true;
    default: return false;
    }
}

bool TarvikAgentState::isTerminal() const
{
    return m_case == Case::completed || m_case == Case::cancelled;
}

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
    using Case = TarvikAgentState::Case;
    const auto entry = readCase(value, path, caseNames);
    const auto kind = static_cast<Case>(entry.index);
    const ObjectReader payload(*entry.payload, path.child(caseNames[entry.index]));
    switch (kind) {
    case Case::created: return TarvikAgentState::created();
    case Case::initializing: return TarvikAgentState::initializing();
    case Case::ready: return TarvikAgentState::ready();
    case Case::planning: return TarvikAgentState::planning();
    case Case::running: return TarvikAgentState::running();
    case Case::waiting: return TarvikAgentState::waiting(payload.required<TarvikWaitReason>("_0"));
    case Case::verifying: return TarvikAgentState::verifying();
    case Case::completed: return TarvikAgentState::completed();
    case Case::paused: return TarvikAgentState::paused();
    case Case::blocked: return TarvikAgentState::blocked(payload.required<TarvikBlockReason>("_0"));
    case Case::failed: return TarvikAgentState::failed(payload.required<std::string>("_0"));
    case Case::recovering: return TarvikAgentState::recovering();
    case Case::cancelled: return TarvikAgentState::cancelled();
    }
    throwCorrupted(path, "object", "Unknown agent state.");
}

} // namespace tarvik::json
