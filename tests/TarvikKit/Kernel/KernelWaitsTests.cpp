/*
 * Checks how the kernel finds and breaks circles of waiting agents, notices a repeating failure,
 * and cancels whole trees of agents. The deadlock tests record edges with waits, look for a cycle
 * with deadlock, and let breakDeadlock pick a victim and remove its edge. Those edges are kept
 * apart from the agents' states, so some tests use ids that were never registered. The cancel
 * tests build parent and child agents and check which descendants are reached, along with the
 * locks, waits and log records left behind.
 */
#include "KernelFixture.hpp"
#include "TarvikKit/Kernel/FailureSignature.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using State = TarvikAgentState;

// Rotates a cycle to start at its smallest id, so cycles found from any start compare equal.
std::vector<tarvik::Uuid> normalised(std::vector<tarvik::Uuid> cycle)
{
    // Rotating keeps the order of the agents, so a cycle that runs the other way round still
    // compares as different. An empty cycle passes through unchanged.
    std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
    return cycle;
}

TEST_F(KernelTest, ThreeAgentsWaitingInACircleAreFoundAndReportedEachTime)
{
    auto a = agentIn(State::waiting(TarvikWaitReason::agent));
    auto b = agentIn(State::waiting(TarvikWaitReason::agent));
    auto c = agentIn(State::waiting(TarvikWaitReason::agent));
    auto outsider = agentIn(State::waiting(TarvikWaitReason::agent));
    kernel.waits(a, b);
    kernel.waits(b, c);
    kernel.waits(outsider, a);
    // So far the edges form a chain, outsider to a to b to c, and c waits on nobody. A search that
    // finds no cycle logs nothing.
    EXPECT_FALSE(kernel.deadlock());
    EXPECT_TRUE(eventsOf<TarvikKernelEvent::DeadlockDetected>().empty());

    kernel.waits(c, a);
    auto cycle = kernel.deadlock();
    ASSERT_TRUE(cycle);
    EXPECT_EQ(normalised(*cycle), normalised({a, b, c}));
    // The search does not change the waits, so a second call finds the same cycle and logs it
    // again.
    EXPECT_TRUE(kernel.deadlock());
    auto reported = eventsOf<TarvikKernelEvent::DeadlockDetected>();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].cycle, *cycle);

    // All equally deep: the first agent of the cycle is the one blocked.
    auto victim = kernel.breakDeadlock();
    // breakDeadlock searches for itself and must meet the cycle at the same starting agent as the
    // earlier call, or this comparison with the front would fail.
    EXPECT_EQ(victim, cycle->front());
    EXPECT_EQ(kernel.agent(*victim)->state, State::blocked(TarvikBlockReason::deadlock));
}

// The search starts from edges, not from registered agents. With a to b, b to c and c to b, agent
// a only leads into the circle and must not be reported, since blocking it would not end the
// deadlock.
TEST_F(KernelTest, CycleLeavesOutTheAgentsLeadingIntoIt)
{
    auto a = tarvik::Uuid::random();
    auto b = tarvik::Uuid::random();
    auto c = tarvik::Uuid::random();
    kernel.waits(a, b);
    kernel.waits(b, c);
    kernel.waits(c, b);
    EXPECT_EQ(normalised(*kernel.deadlock()), normalised({b, c}));

    // A second kernel is needed because the first still holds the cycle of b and c.
    TarvikKernel alone(TarvikKernel::Limits::standard(), clock);
    alone.waits(a, a);
    EXPECT_EQ(alone.deadlock(), std::vector<tarvik::Uuid>{a});
}

// The victim is the agent with the greatest depth, here 2 against 1. Its wait entry goes with it,
// so the edge from shallow to deep that remains no longer forms a circle and a second call finds
// nothing to break.
TEST_F(KernelTest, BreakingADeadlockBlocksTheDeepestAgent)
{
    auto shallow = agentIn(State::waiting(TarvikWaitReason::agent), 1);
    auto deep = agentIn(State::waiting(TarvikWaitReason::agent), 2);
    kernel.waits(shallow, deep);
    kernel.waits(deep, shallow);

    EXPECT_EQ(kernel.breakDeadlock(), deep);
    EXPECT_EQ(kernel.agent(deep)->state, State::blocked(TarvikBlockReason::deadlock));
    EXPECT_EQ(kernel.agent(deep)->history.back().because, "waiting on an agent that is waiting on it");
    EXPECT_EQ(kernel.agent(shallow)->state, State::waiting(TarvikWaitReason::agent));
    EXPECT_FALSE(kernel.deadlock());
    EXPECT_FALSE(kernel.breakDeadlock());
}

// Choosing the victim and blocking it are separate steps. The ready agent wins by depth 1 against
// 0, but ready cannot move to blocked, so its state stays and no change is logged. Its edge is
// removed all the same; otherwise the same cycle would be found on each call.
TEST_F(KernelTest, DeadlockVictimTheLifecycleWillNotBlockStillLosesItsWait)
{
    auto ready = agentIn(State::ready(), 1);
    auto unknown = tarvik::Uuid::random(); // an agent the kernel does not hold counts as depth 0
    kernel.waits(ready, unknown);
    kernel.waits(unknown, ready);
    const auto changesBefore = eventsOf<TarvikKernelEvent::AgentStateChanged>().size();

    EXPECT_EQ(kernel.breakDeadlock(), ready);
    EXPECT_EQ(kernel.agent(ready)->state, State::ready());
    EXPECT_EQ(eventsOf<TarvikKernelEvent::AgentStateChanged>().size(), changesBefore);
    EXPECT_EQ(eventsOf<TarvikKernelEvent::DeadlockDetected>().size(), 1u);
    auto waiting = kernel.snapshot().waiting;
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].first, unknown);
}

// Failures are counted per agent and per signature, so the one in Other.swift neither adds to the
// compile count nor resets it. The third compile failure reaches the limit of 3 and blocks the
// agent.
TEST_F(KernelTest, TheSameFailureThreeTimesIsALoop)
{
    auto agent = agentIn(State::running());
    const TarvikFailureSignature compile{"compile", "Sources/App.swift"};
    EXPECT_FALSE(kernel.noteFailure(compile, agent));
    EXPECT_FALSE(kernel.noteFailure({"compile", "Sources/Other.swift"}, agent));
    EXPECT_FALSE(kernel.noteFailure(compile, agent));
    EXPECT_EQ(kernel.agent(agent)->state, State::running());

    EXPECT_TRUE(kernel.noteFailure(compile, agent));
    EXPECT_EQ(kernel.agent(agent)->state, State::blocked(TarvikBlockReason::loop));
    EXPECT_EQ(kernel.agent(agent)->history.back().because, "the same failure came back 3 times");

    // Past the limit each further failure still answers true and logs a loop with the growing
    // count, here 4. The agent is already blocked, so its history does not grow.
    EXPECT_TRUE(kernel.noteFailure(compile, agent));
    auto loops = eventsOf<TarvikKernelEvent::LoopDetected>();
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0], (TarvikKernelEvent::LoopDetected{agent, "compile@Sources/App.swift", 3}));
    EXPECT_EQ(loops[1].times, 4);
    EXPECT_EQ(kernel.agent(agent)->history.size(), 5u); // created … running, blocked: nothing more

    // Progress forgets every count of the agent; another agent counts apart.
    auto other = agentIn(State::running());
    EXPECT_FALSE(kernel.noteFailure(compile, other));
    // Without this reset the next failure would be the agent's fifth and would count as a loop at
    // once.
    kernel.noteProgress(agent);
    EXPECT_FALSE(kernel.noteFailure(compile, agent));
    EXPECT_FALSE(kernel.noteFailure(compile, other));
}

// Cancelling walks down from the given agent and counts those it moves: root, child and grandchild
// make 3. A completed agent ends the walk on its branch, so the running agent below it carries on
// and keeps its lock. Cancelled agents lose their locks and wait entries.
TEST_F(KernelTest, CancelReachesLiveDescendantsAndStopsAtFinishedOnes)
{
    auto root = agentIn(State::running());
    auto child = agentIn(State::running(), 1, root);
    auto grandchild = agentIn(State::waiting(TarvikWaitReason::tool), 2, child);
    auto finished = agentIn(State::completed(), 1, root);
    auto belowFinished = agentIn(State::running(), 2, finished);
    kernel.lock("root.txt", root);
    kernel.lock("child.txt", child);
    kernel.lock("other.txt", belowFinished);
    kernel.waits(grandchild, root);
    kernel.noteFailure({"x", "y"}, child);
    const auto changesBefore = eventsOf<TarvikKernelEvent::AgentStateChanged>().size();

    EXPECT_EQ(kernel.cancel(root, "person stopped the mission"), 3);
    for (auto id : {root, child, grandchild}) {
        EXPECT_EQ(kernel.agent(id)->state, State::cancelled());
        EXPECT_EQ(kernel.agent(id)->history.back().because, "person stopped the mission");
    }
    EXPECT_EQ(kernel.agent(finished)->state, State::completed());
    EXPECT_EQ(kernel.agent(belowFinished)->state, State::running());
    auto snapshot = kernel.snapshot();
    ASSERT_EQ(snapshot.locks.size(), 1u);
    EXPECT_EQ(snapshot.locks[0].first, "other.txt");
    EXPECT_TRUE(snapshot.waiting.empty());
    // Cancellation is logged as one Cancelled event for the whole tree, with no state change event
    // per agent. Code that follows only AgentStateChanged will not see these moves.
    EXPECT_EQ(eventsOf<TarvikKernelEvent::AgentStateChanged>().size(), changesBefore);
    EXPECT_EQ(eventsOf<TarvikKernelEvent::Cancelled>(), (std::vector{TarvikKernelEvent::Cancelled{root, 3}}));
    // Failure counts survive cancellation.
    EXPECT_FALSE(kernel.noteFailure({"x", "y"}, child));
    // The count was 1 before the cancel, so this is the third failure. It is reported as a loop
    // even though the child is already cancelled.
    EXPECT_TRUE(kernel.noteFailure({"x", "y"}, child));

    EXPECT_EQ(kernel.cancel(finished, "again"), 0);
    EXPECT_EQ(kernel.agent(belowFinished)->state, State::running());
    auto stranger = tarvik::Uuid::random();
    EXPECT_EQ(kernel.cancel(stranger, "who"), 0);
    EXPECT_EQ(eventsOf<TarvikKernelEvent::Cancelled>().back(), (TarvikKernelEvent::Cancelled{stranger, 0}));
}

// Two trees of two agents give 4 cancelled agents and one Cancelled event per root. The orphan
// names a parent the kernel does not hold, so it is neither a root nor below one, and it stays
// running.
TEST_F(KernelTest, CancelAllStartsFromEveryRoot)
{
    for (int tree = 0; tree < 2; ++tree) {
        auto root = agentIn(State::running());
        agentIn(State::paused(), 1, root);
    }
    auto orphan = agentIn(State::running(), 1, tarvik::Uuid::random());
    EXPECT_EQ(kernel.cancelAll("shutting down"), 4);
    EXPECT_EQ(eventsOf<TarvikKernelEvent::Cancelled>().size(), 2u);
    EXPECT_EQ(kernel.agent(orphan)->state, State::running());
    EXPECT_EQ(kernel.liveAgentCount(), 1);
}

} // namespace
