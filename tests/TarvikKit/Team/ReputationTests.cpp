/*
 * Pins how an agent's record is worked out from a list of tasks and a list of evolution events,
 * with nothing stored in between. Tasks supply the counts of credited work, reviews and reworks,
 * while events add regressions when they share a decision with credited work. Rates are derived
 * from those counts and exist only once there is enough work to judge by. The last test feeds in
 * extreme stored numbers to show that the sums stay within range.
 */
#include "TarvikKit/Brain/EvolutionEvent.hpp"
#include "TarvikKit/Team/Reputation.hpp"
#include "TarvikKit/Team/Task.hpp"

#include <gtest/gtest.h>

namespace {

using Status = TarvikTaskStatus;

// Builds a task owned by "ada", the agent under test throughout. Fields left out of the
// initialiser keep their defaults, so such a task has no reviewers and no approver.
TarvikTask owned(Status status, std::int64_t reworks = 0, std::vector<std::string> decisions = {})
{
    return {.owner = "ada", .status = status, .decisions = std::move(decisions), .reworks = reworks};
}

TEST(Reputation, CountsCreditedWorkAndRatesFromTheFloor)
{
    std::vector<TarvikTask> tasks{owned(Status::approved, 1), owned(Status::approved), owned(Status::approved, 1),
                                  owned(Status::approved), owned(Status::done)};
    // Owned by the agent but not credited; and another agent's task the agent reviewed.
    for (const Status status : {Status::review, Status::working, Status::abandoned})
        tasks.push_back(owned(status, 7, {"d-open"}));
    tasks.push_back({.owner = "bob", .reviewers = {"ada", "cyd"}, .status = Status::working, .approvedBy = "person"});
    // Not approved: no review counted.
    tasks.push_back({.owner = "bob", .reviewers = {"ada"}, .status = Status::done});
    // Its own, reviewed and approved.
    tasks.push_back({.owner = "ada", .reviewers = {"ada"}, .status = Status::review, .approvedBy = "person"});

    const TarvikReputation reputation = TarvikReputationCalculator::of("ada", tasks, {});
    // The two reworks come from the credited tasks; the 7 on each uncredited task is left out. The
    // two reviews are bob's approved task and ada's own approved one.
    EXPECT_EQ(reputation, (TarvikReputation{"ada", 1, 5, 2, 2, 0}));
    EXPECT_TRUE(reputation.isRated());
    // Two reworks over five tasks give 1 - 2/5 = 0.6. Without regressions reliability is 1.0, so
    // standing equals the first-pass rate.
    EXPECT_DOUBLE_EQ(*reputation.firstPassRate(), 0.6);
    EXPECT_DOUBLE_EQ(*reputation.reliability(), 1.0);
    EXPECT_DOUBLE_EQ(*reputation.standing(), 0.6);

    // The braces build a vector from an iterator range holding the first four tasks, one short of
    // the floor of five. Below it the rates are absent rather than zero, so a new agent is not
    // shown as a bad one.
    const TarvikReputation four = TarvikReputationCalculator::of("ada", {tasks.begin(), tasks.begin() + 4}, {});
    EXPECT_FALSE(four.isRated());
    EXPECT_EQ(four.firstPassRate(), std::nullopt);
    EXPECT_EQ(four.reliability(), std::nullopt);
    EXPECT_EQ(four.standing(), std::nullopt);

    // Five tasks with 3 reworks each make 15, and 1 - 15/5 would be -2 without the floor.
    const TarvikReputation reworked = TarvikReputationCalculator::of(
        "ada", std::vector<TarvikTask>(5, owned(Status::approved, 3)), {});
    EXPECT_EQ(reworked.firstPassRate(), 0.0) << "more reworks than tasks floor at zero";

    const TarvikReputation empty = TarvikReputationCalculator::of("ada", {}, {});
    EXPECT_EQ(empty, (TarvikReputation{"ada", 0, 0, 0, 0, 0}));
}

TEST(Reputation, RegressionsNeedASharedDecisionOfCreditedWork)
{
    // One task for each status of interest, each with its own decision, so a row below selects a
    // status by naming a decision.
    const std::vector<TarvikTask> tasks{owned(Status::done, 0, {"d-1"}), owned(Status::approved, 0, {"d-2"}),
                                        owned(Status::accepted, 0, {"d-3"}), owned(Status::review, 0, {"d-4"})};
    using Kind = TarvikEvolutionKind;
    const TarvikActual twoRegressions{3, 10, 2, 2, {}};
    struct Case {
        std::string name;
        TarvikEvolutionEvent event;
        std::int64_t counted;
    };
    // A regression event counts without any actual figures, and a change counts only when its
    // figures report regressions. One shared decision is enough, as "d-2" beside "x" shows. The
    // count is of events: the first row adds 1 although its figures say 2.
    const std::vector<Case> cases{
        {"change reporting regressions", {.kind = Kind::change, .actual = twoRegressions, .decisions = {"d-1"}}, 1},
        {"change tied elsewhere", {.kind = Kind::change, .actual = twoRegressions, .decisions = {"d-9"}}, 0},
        {"regression without actual", {.kind = Kind::regression, .actual = std::nullopt, .decisions = {"x", "d-2"}}, 1},
        {"regression without decisions", {.kind = Kind::regression, .actual = std::nullopt, .decisions = {}}, 0},
        {"change without regressions",
         {.kind = Kind::change, .actual = TarvikActual{1, 1, 0, 0, {}}, .decisions = {"d-1"}},
         0},
        {"tied only to accepted work", {.kind = Kind::regression, .actual = std::nullopt, .decisions = {"d-3"}}, 0},
        {"tied only to work in review", {.kind = Kind::regression, .actual = std::nullopt, .decisions = {"d-4"}}, 0},
    };
    // Each event is passed alone, so no row can hide or add to the count of another.
    for (const Case& c : cases)
        EXPECT_EQ(TarvikReputationCalculator::of("ada", tasks, {c.event}).regressions, c.counted) << c.name;
}

TEST(Reputation, StoredCountsCannotOverflowOrGoNegative)
{
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // The second task would push the sum past the largest value, so it stops there. The -5 comes
    // last on purpose: if it were added, the result would fall below that limit.
    const auto reputation = TarvikReputationCalculator::of(
        "ada", {owned(Status::done, most), owned(Status::done, most), owned(Status::done, -5)}, {});
    EXPECT_EQ(reputation.reworks, most);
}

} // namespace
