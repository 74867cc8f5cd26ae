#pragma once

#include "TarvikKit/Kernel/TransitionRefusal.hpp"

#include <optional>

class TarvikAgentState;

// The one table of allowed lifecycle moves. Payloads play no part, and no case moves to itself.
namespace TarvikAgentTransition {

bool allows(const TarvikAgentState& from, const TarvikAgentState& to);
// None when the move is allowed; otherwise the refusal, whose reason depends only on `from`.
std::optional<TarvikTransitionRefusal> refusal(const TarvikAgentState& from, const TarvikAgentState& to);

} // namespace TarvikAgentTransition
