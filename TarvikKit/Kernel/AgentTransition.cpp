/*
 * Decides which lifecycle moves an agent may make and words the refusal for the others. allows
 * looks up the pair of cases in allowedTarget; refusal calls allows and, when the answer is no,
 * picks a reason by the state being left. The functions hold no state and change nothing: the
 * caller applies the move.
 */
#include "TarvikKit/Kernel/AgentTransition.hpp"

#include "TarvikKit/Kernel/AgentState.hpp"

#include <initializer_list>

namespace {

using StateKind = TarvikAgentState::Kind;

bool isOneOf(StateKind c, std::initializer_list<StateKind> cases)
{
    for (auto candidate : cases)
        if (candidate == c)
            return true;
    return false;
}

// The shortest way to completion is created, initializing, ready, running, verifying, completed.
// Completion is reached only from verifying, and every state that is not final can be cancelled.
bool allowedTarget(StateKind from, StateKind to)
{
    switch (from) {
    case StateKind::created: return isOneOf(to, {StateKind::initializing, StateKind::cancelled});
    case StateKind::initializing: return isOneOf(to, {StateKind::ready, StateKind::failed, StateKind::cancelled});
    case StateKind::ready:
        return isOneOf(to, {StateKind::planning, StateKind::running, StateKind::waiting, StateKind::cancelled});
    case StateKind::planning:
        return isOneOf(to, {StateKind::running, StateKind::waiting, StateKind::paused, StateKind::blocked,
                            StateKind::failed, StateKind::cancelled});
    case StateKind::running:
        return isOneOf(to, {StateKind::planning, StateKind::waiting, StateKind::verifying, StateKind::paused,
                            StateKind::blocked, StateKind::failed, StateKind::cancelled});
    // Waiting is not among its own targets, so an agent cannot swap one wait reason for another
    // without first leaving the state.
    case StateKind::waiting:
        return isOneOf(to, {StateKind::planning, StateKind::running, StateKind::paused, StateKind::blocked,
                            StateKind::failed, StateKind::cancelled});
    case StateKind::verifying:
        return isOneOf(to, {StateKind::planning, StateKind::running, StateKind::completed, StateKind::paused,
                            StateKind::failed, StateKind::cancelled});
    case StateKind::completed: return false;
    case StateKind::paused:
        return isOneOf(to, {StateKind::ready, StateKind::planning, StateKind::running, StateKind::cancelled});
    case StateKind::blocked:
        return isOneOf(to, {StateKind::ready, StateKind::running, StateKind::recovering, StateKind::cancelled});
    // Failure leads back to work only through recovering, which in turn may go to ready, planning
    // or running.
    case StateKind::failed: return isOneOf(to, {StateKind::recovering, StateKind::cancelled});
    case StateKind::recovering:
        return isOneOf(to, {StateKind::ready, StateKind::planning, StateKind::running, StateKind::paused,
                            StateKind::failed, StateKind::cancelled});
    case StateKind::cancelled: return false;
    }
    // The switch has no default, so a compiler can warn when a new case lacks a row; a value
    // outside the enum is refused here.
    return false;
}

// The reason ignores the target: a failed agent asked to complete is told to go through recovery,
// just like one asked to run.
const char* refusalReason(StateKind from)
{
    switch (from) {
    case StateKind::failed: return "a failed agent must go through recovery first";
    case StateKind::completed: return "a completed agent has already returned its result";
    case StateKind::cancelled: return "a cancelled agent cannot start again; create a new one";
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
