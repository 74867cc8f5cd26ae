/*
 * Checks how a brain, its record states, known conflicts and a number of working agents are turned
 * into six health signals, and how those are reduced to a score and a worst signal. Every reading
 * yields all six, so the table test picks out the one signal a row is about and ignores the
 * others. The last test skips the reader and builds health values by hand, which keeps the score
 * and worst rules apart from the judging rules.
 */
#include "TarvikKit/SystemModel/Health.hpp"

#include <gtest/gtest.h>

namespace health_tests {

using State = TarvikSignal::State;
using BrainState = TarvikBrainState;

// Returns a copy, and a default signal when the id is missing, so a renamed signal shows up as a
// failed comparison and not a crash.
TarvikSignal signalOf(const TarvikHealth& health, std::string_view id)
{
    for (const TarvikSignal& signal : health.signals)
        if (signal.id == id)
            return signal;
    return {};
}

// Only the severity varies; the other fields are fillers, because the decisions signal uses the
// number of conflicts and how severe they are.
TarvikConflict healthConflict(TarvikConflict::Severity severity)
{
    return {"decision:d", "p", "d", "t", "b", severity, "m"};
}

TEST(HealthReaderTest, AnEmptyBrainGivesSixUnknownSignals)
{
    const TarvikHealth health = TarvikHealthReader::read(TarvikBrain{}, {}, {}, 0);
    // The order is fixed and matters, since the worst signal is the first match in this list.
    const std::vector<TarvikSignal> expected{
        {"context", "Context", State::unknown, "nothing has been checked against the code yet"},
        {"architecture", "Architecture", State::unknown, "no dependencies recorded"},
        {"decisions", "Decisions", State::unknown, "nothing written down yet"},
        {"tests", "Tests", State::unknown, "no components yet"},
        {"security", "Security", State::unknown, "no security rules written down"},
        {"agents", "Agents", State::unknown, "nobody is working"}};
    EXPECT_EQ(health.signals, expected);
    // Six signals with none good score 0.0, whereas a health value without any signals has no
    // score at all. The two must stay distinct.
    EXPECT_EQ(health.score(), 0.0);
    EXPECT_EQ(health.worst(), expected[0]);
    EXPECT_EQ(TarvikHealth{}.score(), std::nullopt);
    EXPECT_EQ(TarvikHealth{}.worst(), std::nullopt);
}

TEST(HealthReaderTest, EachSignalJudgesItsOwnPart)
{
    const TarvikConstraintCheck enforced{TarvikConstraintCheck::Kind::forbidPath, "x"};
    const auto component = [](std::string id, std::vector<std::string> tests) {
        return TarvikComponent{.id = std::move(id), .tests = std::move(tests)};
    };
    // One orphaned record makes the context bad and one unverified makes it watch. A conflict is
    // judged even when no decision is on record, and a single high one turns the signal bad. For
    // tests, more than half the parts without any is bad: 2 of 3 is bad, while 1 of 2 and 2 of 4
    // are watch. The number before "named" counts the tests themselves, so one part with t1 and t2
    // gives 2.
    const struct {
        const char* id;
        TarvikBrain brain;
        std::map<std::string, BrainState> states;
        std::vector<TarvikConflict> conflicts;
        std::int64_t agents;
        State state;
        // Security needs at least one rule of the security group, or it stays unknown even if
        // another group has a check. Once there is one, a check on a platform rule counts as
        // enforced: two security rules and one checked platform rule read "2 rules, 1 enforced
        // automatically". A negative number of agents is unknown, like zero, but is printed as
        // given.
        const char* detail;
    } cases[] = {
        {"context",
         {},
         {{"a", BrainState::verified}, {"b", BrainState::unverified}, {"c", BrainState::orphaned}},
         {},
         0,
         State::bad,
         "1 orphaned, 1 unverified of 3"},
        {"context",
         {},
         {{"a", BrainState::verified}, {"b", BrainState::unverified}},
         {},
         0,
         State::watch,
         "0 orphaned, 1 unverified of 2"},
        {"context", {}, {{"a", BrainState::verified}}, {}, 0, State::good, "0 orphaned, 0 unverified of 1"},
        {"architecture",
         {.edges = {{.from = "a", .to = "b"}, {.from = "b", .to = "a"}}},
         {},
         {},
         0,
         State::watch,
         "0 of 2 dependencies have evidence"},
        {"architecture",
         {.edges = {{.from = "a", .to = "b", .evidence = {"a.ts:1"}}}},
         {},
         {},
         0,
         State::good,
         "1 of 1 dependencies have evidence"},
        {"decisions", {}, {}, {healthConflict(TarvikConflict::Severity::medium)}, 0, State::watch, "1 conflict"},
        {"decisions",
         {.decisions = {{.id = "d"}}},
         {},
         {healthConflict(TarvikConflict::Severity::medium), healthConflict(TarvikConflict::Severity::high)},
         0,
         State::bad,
         "2 conflicts"},
        {"decisions", {.decisions = {{.id = "d"}, {.id = "e"}}}, {}, {}, 0, State::good, "2 on record, no conflicts"},
        {"tests", {.components = {component("a", {})}}, {}, {}, 0, State::bad, "0 named; 1 of 1 parts have none"},
        {"tests",
         {.components = {component("a", {"t1", "t2"}), component("b", {})}},
         {},
         {},
         0,
         State::watch,
         "2 named; 1 of 2 parts have none"},
        {"tests",
         {.components = {component("a", {}), component("b", {}), component("c", {"t"})}},
         {},
         {},
         0,
         State::bad,
         "1 named; 2 of 3 parts have none"},
        {"tests",
         {.components = {component("a", {}), component("b", {}), component("c", {"t"}), component("d", {"t"})}},
         {},
         {},
         0,
         State::watch,
         "2 named; 2 of 4 parts have none"},
        {"tests", {.components = {component("a", {"t"})}}, {}, {}, 0, State::good, "1 named; 0 of 1 parts have none"},
        {"security",
         {.constraints = {{.id = "s", .group = TarvikConstraintGroup::security}}},
         {},
         {},
         0,
         State::watch,
         "1 rule, 0 enforced automatically"},
        {"security",
         {.constraints = {{.id = "s", .group = TarvikConstraintGroup::security},
                          {.id = "t", .group = TarvikConstraintGroup::security},
                          {.id = "p", .group = TarvikConstraintGroup::platform, .check = enforced}}},
         {},
         {},
         0,
         State::good,
         "2 rules, 1 enforced automatically"},
        {"security",
         {.constraints = {{.id = "p", .group = TarvikConstraintGroup::business, .check = enforced}}},
         {},
         {},
         0,
         State::unknown,
         "no security rules written down"},
        {"agents", {}, {}, {}, 2, State::good, "2 working"},
        {"agents", {}, {}, {}, -1, State::unknown, "-1 working"},
    };
    for (const auto& each : cases) {
        const TarvikHealth health = TarvikHealthReader::read(each.brain, each.states, each.conflicts, each.agents);
        // Guards against a signal being dropped or added, which the lookup by id would not notice
        // for the other five.
        ASSERT_EQ(health.signals.size(), 6u);
        const TarvikSignal signal = signalOf(health, each.id);
        EXPECT_EQ(signal.state, each.state) << each.id << ": " << each.detail;
        EXPECT_EQ(signal.detail, each.detail) << each.id;
    }
}

TEST(HealthReaderTest, TheWorstIsTheFirstBadThenTheFirstUnknownNeverOneUnderWatch)
{
    // One signal of each state, so that the position in the lists below is the only thing that
    // varies.
    const TarvikSignal watch{"a", "A", State::watch, ""}, unknown{"b", "B", State::unknown, ""},
        bad{"c", "C", State::bad, ""}, good{"d", "D", State::good, ""};
    EXPECT_EQ((TarvikHealth{{watch, unknown, good}}.worst()), unknown);
    // Bad wins over an unknown that stands earlier in the list; position decides only between
    // signals of the same state.
    EXPECT_EQ((TarvikHealth{{unknown, watch, bad}}.worst()), bad);
    // A signal under watch is never the worst, so a list of watch and good has none.
    EXPECT_EQ((TarvikHealth{{watch, good}}.worst()), std::nullopt);
    // The score is the share of good signals: two of three here, with nothing added for the one
    // under watch.
    EXPECT_EQ((TarvikHealth{{watch, good, good}}.score()), 2.0 / 3.0);
}

} // namespace health_tests
