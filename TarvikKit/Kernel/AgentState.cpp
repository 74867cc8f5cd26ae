#include "TarvikKit/Kernel/AgentState.hpp"

#include <array>

std::string_view rawValue(TarvikWaitReason reason)
{
    switch (reason) {
    case TarvikWaitReason::tool: return "tool";
    case TarvikWaitReason::agent: return "agent";
    case TarvikWaitReason::user: return "user";
    case TarvikWaitReason::resource: return "resource";
    }
    return {};
}

std::optional<TarvikWaitReason> waitReasonFromRaw(std::string_view raw)
{
    for (auto reason : allWaitReasons)
        if (rawValue(reason) == raw)
            return reason;
    return std::nullopt;
}

std::string_view rawValue(TarvikBlockReason reason)
{
    switch (reason) {
    case TarvikBlockReason::permission: return "permission";
    case TarvikBlockReason::dependency: return "dependency";
    case TarvikBlockReason::expertise: return "expertise";
    case TarvikBlockReason::rule: return "rule";
    case TarvikBlockReason::deadlock: return "deadlock";
    case TarvikBlockReason::loop: return "loop";
    }
    return {};
}

std::optional<TarvikBlockReason> blockReasonFromRaw(std::string_view raw)
{
    for (auto reason : allBlockReasons)
        if (rawValue(reason) == raw)
            return reason;
    return std::nullopt;
}

std::string_view caseName(TarvikAgentState::Case c)
{
    static constexpr std::array<std::string_view, 13> names{
        "created", "initializing", "ready",  "planning", "running",    "waiting",  "verifying",
        "completed", "paused",     "blocked", "failed",  "recovering", "cancelled"};
    return names[static_cast<std::size_t>(c)];
}

TarvikAgentState TarvikAgentState::waiting(TarvikWaitReason reason)
{
    return TarvikAgentState(Case::waiting, reason);
}

TarvikAgentState TarvikAgentState::blocked(TarvikBlockReason reason)
{
    return TarvikAgentState(Case::blocked, reason);
}

TarvikAgentState TarvikAgentState::failed(std::string what)
{
    return TarvikAgentState(Case::failed, std::move(what));
}

std::optional<TarvikWaitReason> TarvikAgentState::waitReason() const
{
    if (auto reason = std::get_if<TarvikWaitReason>(&m_payload))
        return *reason;
    return std::nullopt;
}

std::optional<TarvikBlockReason> TarvikAgentState::blockReason() const
{
    if (auto reason = std::get_if<TarvikBlockReason>(&m_payload))
        return *reason;
    return std::nullopt;
}

std::optional<std::string> TarvikAgentState::failure() const
{
    if (auto text = std::get_if<std::string>(&m_payload))
        return *text;
    return std::nullopt;
}

std::string TarvikAgentState::name() const
{
    std::string text(caseName(m_case));
    if (auto reason = waitReason())
        text.append(":").append(rawValue(*reason));
    else if (auto reason = blockReason())
        text.append(":").append(rawValue(*reason));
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
