/*
 * Walks tasks through a shared queue. `add` appends a waiting task, `claim` hands the oldest
 * waiting one to an agent who holds none, `finish` ends a claimed task, and `release` puts claims
 * older than a cut-off back to waiting. Ended tasks stay in the list, so positions in `tasks`
 * remain stable throughout. The caller passes in the time, which lets the tests use fixed minutes
 * instead of a clock.
 */
#include "TarvikKit/Team/AgentQueue.hpp"

#include "../KitTesting.hpp"

namespace {

using State = TarvikTaskState;

// Dates count in seconds, so `at(4)` is 240, the number that the JSON test expects.
tarvik::Date at(double minutes)
{
    return tarvik::Date{minutes * 60};
}

// The id follows from the number, so calling this twice with the same number gives two tasks that
// share an id.
TarvikAgentTask task(int id, double minutes = 0)
{
    return {kit::uuid(id), "task " + std::to_string(id), "person", at(minutes)};
}

TEST(AgentQueue, ClaimsInOrderOneTaskPerAgent)
{
    TarvikAgentQueue queue;
    EXPECT_EQ(queue.claim("ada", at(1)), std::nullopt);
    queue.add(task(1));
    queue.add(task(2));
    queue.add(task(3));

    const auto first = queue.claim("ada", at(1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, kit::uuid(1));
    EXPECT_EQ(first->claimedBy, "ada");
    EXPECT_EQ(first->claimedAt, at(1));
    EXPECT_EQ(queue.claim("ada", at(2)), std::nullopt) << "ada already holds a task";
    EXPECT_EQ(queue.claim("bob", at(2))->id, kit::uuid(2));

    // Ending her task frees ada to claim again. Task 2 is held by bob, so she gets task 3.
    queue.finish(kit::uuid(1), State::done, "shipped", at(3));
    EXPECT_EQ(queue.claim("ada", at(4))->id, kit::uuid(3));
    EXPECT_EQ(queue.claim("cyd", at(4)), std::nullopt) << "nothing waits";

    EXPECT_TRUE(queue.waiting().empty());
    ASSERT_EQ(queue.running().size(), 2u);
    EXPECT_EQ(queue.running()[0].id, kit::uuid(2));
    const TarvikAgentTask& ended = queue.tasks[0];
    EXPECT_EQ(ended.state, State::done);
    EXPECT_EQ(ended.outcome, "shipped");
    EXPECT_EQ(ended.endedAt, at(3));
    EXPECT_EQ(ended.claimedBy, "ada") << "an ended task still says who worked on it";
    EXPECT_FALSE(ended.isOpen());
}

TEST(AgentQueue, FinishAndReleaseTouchOnlyClaimedTasks)
{
    TarvikAgentQueue queue;
    queue.add(task(1));
    queue.finish(kit::uuid(1), State::failed, "no", at(1));
    EXPECT_EQ(queue.tasks[0].state, State::waiting) << "a waiting task cannot be finished";

    // Two tasks share an id: only the first is ended, and only when it is claimed.
    queue.add(task(1));
    queue.claim("ada", at(10));
    queue.claim("bob", at(11));
    // Both tasks with this id are claimed by now, and the search settles on the first.
    queue.finish(kit::uuid(1), State::refused, "not mine", at(12));
    EXPECT_EQ(queue.tasks[0].state, State::refused);
    EXPECT_EQ(queue.tasks[1].state, State::claimed);
    // The first match has already ended, and the search does not go on to its claimed twin, which
    // the release checks below still find claimed.
    queue.finish(kit::uuid(1), State::done, "again", at(13));
    EXPECT_EQ(queue.tasks[0].outcome, "not mine") << "an ended task is not ended again";

    // The cut-off is strict: bob claimed at 11, so a cut-off of 11 leaves him be and one just past
    // it does not. Releasing clears the agent and the time along with the state, so the task looks
    // as if it had never been claimed.
    queue.release(at(11));
    EXPECT_EQ(queue.tasks[1].state, State::claimed) << "claimed at the cut-off stays";
    queue.release(at(11).adding(1));
    EXPECT_EQ(queue.tasks[1].state, State::waiting);
    EXPECT_EQ(queue.tasks[1].claimedBy, std::nullopt);
    EXPECT_EQ(queue.tasks[1].claimedAt, std::nullopt);

    // The state is set by hand because `claim` stamps a time whenever it takes a task.
    TarvikAgentTask unstamped = task(5);
    unstamped.state = State::claimed;
    queue.add(unstamped);
    queue.release(at(1000));
    EXPECT_EQ(queue.tasks[2].state, State::claimed) << "a claim without a time is never stale";
}

TEST(AgentQueue, FinishedIsNewestFirstAndStable)
{
    TarvikAgentQueue queue;
    const auto ended = [](int id, double asked, std::optional<double> end) {
        TarvikAgentTask t = task(id, asked);
        t.state = State::done;
        if (end)
            t.endedAt = at(*end);
        return t;
    };
    // Tasks sort by when they ended, or by when they were asked if no end is recorded: 605, 602,
    // 600, 600. Tasks 1 and 4 tie and keep the order they were added in. Task 5 is still waiting
    // and is left out despite its later time.
    queue.add(ended(1, 0, 600));
    queue.add(ended(2, 0, 605));
    queue.add(ended(3, 602, std::nullopt)); // placed by when it was asked
    queue.add(ended(4, 0, 600));
    queue.add(task(5, 700));
    std::vector<tarvik::Uuid> order;
    for (const auto& t : queue.finished())
        order.push_back(t.id);
    EXPECT_EQ(order, (std::vector{kit::uuid(2), kit::uuid(3), kit::uuid(1), kit::uuid(4)}));
}

TEST(AgentQueue, JsonLeavesOutAbsentFieldsAndFailsOnABadState)
{
    TarvikAgentQueue queue;
    queue.add(task(1, 1));
    queue.add(task(2, 2));
    queue.claim("ada", at(3));
    queue.finish(kit::uuid(1), State::done, "ok", at(4));
    EXPECT_EQ(kit::roundTrip(queue), queue);

    const auto written = kit::write(queue);
    EXPECT_EQ(written["tasks"][0]["id"], kit::uuid(1).string());
    EXPECT_EQ(written["tasks"][0]["endedAt"], 240.0);
    // Task 2 was never claimed, and its missing values are left out of the object rather than
    // written as null. Reading treats an absent key as no value.
    EXPECT_FALSE(written["tasks"][1].contains("claimedBy"));

    const auto read = kit::read<TarvikAgentQueue>(
        R"({"tasks":[{"id":"00000000-0000-4000-8000-000000000001","asked":"a","by":"b","at":0,"state":"waiting"}]})");
    EXPECT_EQ(read.tasks.at(0).claimedBy, std::nullopt);
    // An unknown state fails the whole read instead of dropping the task, and the path names the
    // position in the list.
    EXPECT_EQ(
        kit::readFailure<TarvikAgentQueue>(
            R"({"tasks":[{"id":"00000000-0000-4000-8000-000000000001","asked":"a","by":"b","at":0,"state":"lost"}]})")
            .path,
        "tasks[0].state");
    EXPECT_EQ(kit::readFailure<TarvikAgentQueue>("{}").path, "tasks");
}

} // namespace
