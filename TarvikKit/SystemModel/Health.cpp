/*
 * Condenses a project into six signals, each with a state and a line of detail that gives the
 * reason. The reader calls one function per signal; they share no state, and each works from the
 * brain, the component states, the conflicts or the agent count passed in. Where there is nothing
 * to judge, a signal reads unknown instead of good, so an empty project does not look healthy. The
 * score and the worst signal are then derived from the finished list alone.
 */
#include "TarvikKit/SystemModel/Health.hpp"

#include <algorithm>

namespace {

using SignalState = TarvikSignal::State;

// The count is returned as a signed 64-bit number so that it can be compared with the other totals
// here without mixing signedness.
template <class Range, class Test>
std::int64_t countOf(const Range& range, Test&& test)
{
    return static_cast<std::int64_t>(std::count_if(std::begin(range), std::end(range), test));
}

// Orphaned records outrank unverified ones: 1 orphaned and 4 unverified of 10 is bad, while 0
// orphaned and 4 unverified is watch. Good requires that neither occurs.
TarvikSignal context(const std::map<std::string, TarvikBrainState>& states)
{
    if (states.empty())
        return {"context", "Context", SignalState::unknown, "nothing has been checked against the code yet"};
    const auto orphaned = countOf(states, [](const auto& entry) { return entry.second == TarvikBrainState::orphaned; });
    const auto unverified = countOf(states,
                                    [](const auto& entry) { return entry.second == TarvikBrainState::unverified; });
    return {"context", "Context",
            orphaned > 0     ? SignalState::bad
            : unverified > 0 ? SignalState::watch
                             : SignalState::good,
            std::to_string(orphaned) + " orphaned, " + std::to_string(unverified) + " unverified of " +
                std::to_string(static_cast<std::int64_t>(states.size()))};
}

// One dependency without evidence is enough for watch, so 9 of 10 is not good. This signal has no
// bad state.
TarvikSignal architecture(const TarvikBrain& brain)
{
    if (brain.edges.empty())
        return {"architecture", "Architecture", SignalState::unknown, "no dependencies recorded"};
    const auto shown = countOf(brain.edges, [](const TarvikEdge& edge) { return !edge.evidence.empty(); });
    const auto all = static_cast<std::int64_t>(brain.edges.size());
    return {"architecture", "Architecture", shown == all ? SignalState::good : SignalState::watch,
            std::to_string(shown) + " of " + std::to_string(all) + " dependencies have evidence"};
}

TarvikSignal decisions(const TarvikBrain& brain, const std::vector<TarvikConflict>& conflicts)
{
    // Conflicts are looked at before the decisions, because a conflict can also come from a
    // constraint and so exist when no decision is on record. One of high severity makes the signal
    // bad, however many milder ones there are.
    if (!conflicts.empty()) {
        const bool high = std::any_of(conflicts.begin(), conflicts.end(), [](const TarvikConflict& conflict) {
            return conflict.severity == TarvikConflict::Severity::high;
        });
        return {"decisions", "Decisions", high ? SignalState::bad : SignalState::watch,
                std::to_string(static_cast<std::int64_t>(conflicts.size())) + " conflict" +
                    (conflicts.size() == 1 ? "" : "s")};
    }
    if (!brain.decisions.empty())
        return {"decisions", "Decisions", SignalState::good,
                std::to_string(static_cast<std::int64_t>(brain.decisions.size())) + " on record, no conflicts"};
    return {"decisions", "Decisions", SignalState::unknown, "nothing written down yet"};
}

TarvikSignal tests(const TarvikBrain& brain)
{
    if (brain.components.empty())
        return {"tests", "Tests", SignalState::unknown, "no components yet"};
    // This adds up the tests of all components, while the state below depends only on how many
    // components have none; many tests on one part do not make up for bare ones.
    std::int64_t named = 0;
    for (const TarvikComponent& component : brain.components)
        named += static_cast<std::int64_t>(component.tests.size());
    const auto untested = countOf(brain.components, [](const TarvikComponent& each) { return each.tests.empty(); });
    const auto all = static_cast<std::int64_t>(brain.components.size());
    // Integer division still gives a strict majority: with 5 parts, 5 / 2 is 2, so 3 untested is
    // bad and 2 is watch; with 4 parts, 2 untested is watch. This is the same boundary at which
    // the "tests.untested" finding becomes urgent.
    return {"tests", "Tests",
            untested == 0        ? SignalState::good
            : untested > all / 2 ? SignalState::bad
                                 : SignalState::watch,
            std::to_string(named) + " named; " + std::to_string(untested) + " of " + std::to_string(all) +
                " parts have none"};
}

TarvikSignal security(const TarvikBrain& brain)
{
    const auto rules = countOf(brain.constraints, [](const TarvikConstraint& constraint) {
        return constraint.group == TarvikConstraintGroup::security;
    });
    // Having no rule in the security group says nothing about the project, so it reads as unknown
    // and not as a failure.
    if (rules == 0)
        return {"security", "Security", SignalState::unknown, "no security rules written down"};
    const auto enforced = countOf(brain.constraints,
                                  [](const TarvikConstraint& constraint) { return constraint.check.has_value(); });
    return {"security", "Security", enforced == 0 ? SignalState::watch : SignalState::good,
            std::to_string(rules) + " rule" + (rules == 1 ? "" : "s") + ", " + std::to_string(enforced) +
                " enforced automatically"};
}

// An idle project reads unknown, not bad, yet that still lowers the score, since unknown signals
// stay in the divisor.
TarvikSignal agents(std::int64_t working)
{
    return {"agents", "Agents", working > 0 ? SignalState::good : SignalState::unknown,
            working != 0 ? std::to_string(working) + " working" : "nobody is working"};
}

} // namespace

// Only good signals count towards the share, so 3 good, 2 watch and 1 unknown give 3 / 6 = 0.5.
// The check for an empty list avoids dividing zero by zero.
std::optional<double> TarvikHealth::score() const
{
    if (signals.empty())
        return std::nullopt;
    const auto good = std::count_if(signals.begin(), signals.end(), [](const TarvikSignal& signal) {
        return signal.state == TarvikSignal::State::good;
    });
    return static_cast<double>(good) / static_cast<double>(signals.size());
}

std::optional<TarvikSignal> TarvikHealth::worst() const
{
    // The state is the outer loop, so a bad signal at the end of the list still beats an unknown
    // one at its start. Within one state the earliest signal wins.
    for (const SignalState wanted : {SignalState::bad, SignalState::unknown})
        for (const TarvikSignal& signal : signals)
            if (signal.state == wanted)
                return signal;
    return std::nullopt;
}

// The order of this list is the display order, and it also decides which of several equally bad
// signals worst returns.
TarvikHealth TarvikHealthReader::read(const TarvikBrain& brain, const std::map<std::string, TarvikBrainState>& states,
                                      const std::vector<TarvikConflict>& conflicts, std::int64_t workingAgents)
{
    return {{context(states), architecture(brain), decisions(brain, conflicts), tests(brain), security(brain),
             agents(workingAgents)}};
}
