/*
 * Decides whether a move between two work states is legal, looking at their kinds and ignoring
 * payloads. The checks run from general to specific: terminal states allow nothing, then
 * cancelling, superseding and pausing get their own rules, and the table settles the rest.
 */
#include "TarvikKit/Work/WorkTransition.hpp"

#include "TarvikKit/Work/WorkState.hpp"

#include <initializer_list>

namespace {

using Kind = TarvikWorkState::Kind;

bool oneOf(Kind kind, std::initializer_list<Kind> kinds)
{
    for (Kind k : kinds)
        if (k == kind)
            return true;
    return false;
}

// The moves each state allows besides cancelling, superseding and pausing.
bool tableAllows(Kind from, Kind to)
{
    // No row names its own state, so staying put counts as illegal: blocked to blocked is refused
    // even when the reason differs.
    switch (from) {
    case Kind::created: return oneOf(to, {Kind::queued, Kind::planned});
    case Kind::queued: return oneOf(to, {Kind::planned, Kind::ready, Kind::blocked});
    case Kind::planned: return oneOf(to, {Kind::ready, Kind::blocked});
    case Kind::ready: return oneOf(to, {Kind::running, Kind::blocked});
    case Kind::running: return oneOf(to, {Kind::verifying, Kind::partial, Kind::blocked, Kind::failed});
    case Kind::blocked: return oneOf(to, {Kind::ready, Kind::running, Kind::failed});
    case Kind::verifying: return oneOf(to, {Kind::completed, Kind::partial, Kind::running, Kind::failed});
    case Kind::partial: return oneOf(to, {Kind::ready, Kind::running, Kind::completed});
    case Kind::paused: return oneOf(to, {Kind::ready, Kind::running, Kind::queued});
    case Kind::failed: return oneOf(to, {Kind::ready, Kind::running});
    case Kind::completed:
    case Kind::cancelled:
    case Kind::superseded: return false;
    }
    return false;
}

} // namespace

bool TarvikWorkTransition::allows(const TarvikWorkState& from, const TarvikWorkState& to)
{
    // This must come before the cancel rule, or completed work could still be cancelled or
    // superseded.
    if (from.isTerminal())
        return false;
    if (to.kind() == Kind::cancelled || to.kind() == Kind::superseded)
        return true;
    // Pausing is settled here for every source, so the table needs no paused target; created,
    // queued, planned, partial and failed work cannot pause.
    if (to.kind() == Kind::paused)
        return oneOf(from.kind(), {Kind::ready, Kind::running, Kind::verifying, Kind::blocked});
    return tableAllows(from.kind(), to.kind());
}
