#include "TarvikKit/Kernel/AgentTransition.hpp"

#include "TarvikKit/Kernel/AgentState.hpp"

#include <initializer_list>

namespace {

using Case = TarvikAgentState::Case;

bool isOneOf(Case c, std::initializer_list<Case> cases)
{
    for (auto candidate : cases)
        if (candidate == c)
            return true;
    return false;
}

bool allowedTarget(Case from, Case to)
{
    switch (from) {
    case Case::created: return isOneOf(to, {Case::initializing, Case::cancelled});
    case Case::initializing: return isOneOf(to, {Case::ready, Case::failed, Case::cancelled});
    case Case::ready: return isOneOf(to, {Case::planning, Case::running, Case::waiting, Case::cancelled});
    case Case::planning:
        return isOneOf(to, {Case::running, Case::waiting, Case::paused, Case::blocked, Case::failed, Case::cancelled});
    case Case::running:
        return isOneOf(to, {Case::planning, Case::waiting, Case::verifying, Case::paused, Case::blocked, Case::failed,
                            Case::cancelled});
    case Case::waiting:
        return isOneOf(to, {Case::planning, Case::running, Case::paused, Case::blocked, Case::failed, Case::cancelled});
    case Case::verifying:
        return isOneOf(to,
                       {Case::planning, Case::running, Case::completed, Case::paused, Case::failed, Case::cancelled});
    case Case::completed: return false;
    case Case::paused: return isOneOf(to, {Case::ready, Case::planning, Case::running, Case::cancelled});
    case Case::blocked: return isOneOf(to, {Case::ready, Case::running, Case::recovering, Case::cancelled});
    case Case::failed: return isOneOf(to, {Case::recovering, Case::cancelled});
    case Case::recovering:
        return isOneOf(to, {Case::ready, Case::planning, Case::running, Case::paused, Case::failed, Case::cancelled});
    case Case::cancelled: return false;
    }
    return false;
}

const char* refusalReason(Case from)
{
    switch (from) {
    case Case::failed: return "a failed agent must go through recovery first";
    case Case::completed: return "a completed agent has already returned its result";
    case Case::cancelled: return "a cancelled agent cannot start again; create a new one";
    default: return "that is not a step this state can take";
    }
}

} // namespace

namespace TarvikAgentTransition {

bool allows(const TarvikAgentState& from, const TarvikAgentState& to)
{
    return allowedTarget(from.kind(), to.kind());
}

std::optional<TarvikTransitionRefusal> refusal(const TarvikAgentState& from, const TarvikAgentState& to)
{
    if (allows(from, to))
        return std::nullopt;
    return TarvikTransitionRefusal(from, to, refusalReason(from.kind()));
}

} // namespace TarvikAgentTransition
