/*
 * Checks the kernel's bookkeeping for agents, work items and its event log, and that it holds up
 * when many threads call it. Most tests put agents or work into the fixture's kernel, make one
 * call, and compare the returned answer with the stored state and the timeline, since a refused
 * call must leave both as they were. The log tests build kernels with their own history length,
 * because the log drops old records once it is full. The last test runs threads against one kernel
 * and counts events afterwards.
 */
#include "KernelFixture.hpp"

#include "TarvikKit/Kernel/FailureSignature.hpp"
#include "TarvikKit/Kernel/Kernel.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>

namespace {

using State = TarvikAgentState;
using MoveKind = TarvikKernel::MoveOutcome::Kind;

// Each item gets a fresh random id, so a test that needs a dependency builds that item first and
// passes its id on.
TarvikWorkItem workItem(std::string title, TarvikWorkState state, TarvikPriority priority = TarvikPriority::normal,
                        std::vector<tarvik::Uuid> dependsOn = {})
{
    TarvikWorkItem item;
    item.id = tarvik::Uuid::random();
    item.title = std::move(title);
    item.state = std::move(state);
    item.priority = priority;
    item.dependsOn = std::move(dependsOn);
    return item;
}

// The log keeps the newest records up to the history limit, and a limit of zero or below keeps
// none. With a history of 3 and 4 agents registered, the record of d0 is dropped and d1 to d3
// stay.
TEST(KernelLog, KeepsOnlyTheLatestRecords)
{
    struct Case {
        std::int64_t history;
        int registered;
        std::size_t kept;
    };
    for (auto c : {Case{3, 4, 3}, Case{0, 2, 0}, Case{-1, 2, 0}, Case{2000, 5, 5}}) {
        tarvik::ManualClock clock;
        TarvikKernel kernel({4, 300, 3, c.history}, clock);
        std::vector<tarvik::Uuid> ids;
        for (int i = 0; i < c.registered; ++i) {
            ids.push_back(tarvik::Uuid::random());
            kernel.register_(TarvikAgentInstance(ids.back(), "d" + std::to_string(i), {}, {}, 0, clock));
        }
        auto timeline = kernel.timeline();
        ASSERT_EQ(timeline.size(), c.kept) << c.history;
        EXPECT_EQ(kernel.snapshot().events, static_cast<std::int64_t>(c.kept));
        if (c.kept > 0) {
            // The oldest record kept belongs to the agent that many places from the end: 4 ids
            // with 3 kept gives ids[1].
            EXPECT_EQ(timeline.front().event.as<TarvikKernelEvent::AgentCreated>()->id, ids[ids.size() - c.kept]);
            EXPECT_EQ(timeline.back().event.as<TarvikKernelEvent::AgentCreated>()->definition,
                      "d" + std::to_string(c.registered - 1));
        }
    }
}

// An unknown id gets its own outcome kind and no refusal object, so callers must look at the kind
// before they read the refusal.
TEST_F(KernelTest, UnknownAgentMoveIsItsOwnAnswerAndRecordsNothing)
{
    const auto before = kernel.timeline().size();
    auto outcome = kernel.move(tarvik::Uuid::random(), State::running(), "go");
    EXPECT_EQ(outcome.kind, MoveKind::unknownAgent);
    EXPECT_FALSE(outcome.isAccepted());
    EXPECT_FALSE(outcome.refusal);
    EXPECT_EQ(kernel.timeline().size(), before);
}

TEST_F(KernelTest, RefusedMoveChangesNothingAndAcceptedMoveIsLoggedWithTheKernelClock)
{
    auto id = agentIn(State::running());
    const auto before = kernel.timeline().size();

    // Running must pass through verifying before completed, so this direct step is refused.
    auto refused = kernel.move(id, State::completed(), "done");
    EXPECT_EQ(refused.kind, MoveKind::refused);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(*refused.refusal,
              TarvikTransitionRefusal("running", "completed", "that is not a step this state can take"));
    EXPECT_EQ(kernel.agent(id)->state, State::running());
    EXPECT_EQ(kernel.timeline().size(), before);

    // The fixture's clock starts at 1000, so the next move must carry 1042 both in the agent's
    // history and in the log.
    clock.advance(42);
    EXPECT_TRUE(kernel.move(id, State::failed("crashed"), "tool crashed").isAccepted());
    auto stored = kernel.agent(id);
    EXPECT_EQ(stored->history.back(), TarvikAgentInstance::Entry(tarvik::Date{1042}, "failed", "tool crashed"));
    auto last = kernel.timeline().back();
    EXPECT_EQ(last.at, tarvik::Date{1042});
    EXPECT_EQ(last.event,
              TarvikKernelEvent(TarvikKernelEvent::AgentStateChanged{id, "running", "failed", "tool crashed"}));
}

// A wait entry belongs to an agent that is waiting. If it outlived the move to running, later
// deadlock searches would follow an edge that no longer holds.
TEST_F(KernelTest, LeavingWaitingDropsTheWaitEntry)
{
    auto a = agentIn(State::waiting(TarvikWaitReason::agent));
    auto b = agentIn(State::waiting(TarvikWaitReason::tool));
    auto other = tarvik::Uuid::random();
    kernel.waits(a, other);
    kernel.waits(b, other);

    EXPECT_TRUE(kernel.move(a, State::running(), "answered").isAccepted());
    EXPECT_EQ(eventsOf<TarvikKernelEvent::AgentStateChanged>().back().from, "waiting:agent");
    // A move that is refused, or that stays in waiting, keeps the entry.
    EXPECT_FALSE(kernel.move(b, State::waiting(TarvikWaitReason::agent), "").isAccepted());
    auto waiting = kernel.snapshot().waiting;
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].first, b);
}

// Live means not yet completed or cancelled: three running, one failed, one waiting, one paused
// and one blocked make 7. The failed parent still counts. childCount goes by parent alone, so the
// completed child is included and the parent has 4.
TEST_F(KernelTest, CountsLiveAndActiveAgents)
{
    for (int i = 0; i < 3; ++i)
        agentIn(State::running());
    auto parent = agentIn(State::failed("x"));
    agentIn(State::waiting(TarvikWaitReason::user), 1, parent);
    agentIn(State::paused(), 1, parent);
    agentIn(State::blocked(TarvikBlockReason::rule), 1, parent);
    agentIn(State::completed(), 1, parent);
    agentIn(State::cancelled());

    EXPECT_TRUE(kernel.mayStart());
    EXPECT_EQ(kernel.liveAgentCount(), 7);
    EXPECT_EQ(kernel.childCount(parent), 4);
    EXPECT_EQ(kernel.childCount(tarvik::Uuid::random()), 0);

    // One recovering agent on top of the three running ones uses up the room for new starts, so
    // recovering counts as active work.
    agentIn(State::recovering());
    EXPECT_FALSE(kernel.mayStart());
}

// Registering an id that is already held overwrites the agent instead of failing. The log still
// gets a record for each call, so AgentCreated events can outnumber the agents in a snapshot.
TEST_F(KernelTest, RegisterAgainReplacesAndRecordsTwice)
{
    auto id = tarvik::Uuid::random();
    kernel.register_(TarvikAgentInstance(id, "first", {}, {}, 0, clock));
    kernel.register_(TarvikAgentInstance(id, "second", {}, {}, 3, clock));
    EXPECT_EQ(kernel.agent(id)->definitionID, "second");
    EXPECT_EQ(eventsOf<TarvikKernelEvent::AgentCreated>().size(), 2u);
    EXPECT_EQ(kernel.snapshot().agents.size(), 1u);
}

// Moves on work answer with a plain yes or no, so an unknown item and an illegal step look the
// same to the caller. Neither one adds a record.
TEST_F(KernelTest, WorkMovesFollowTheWorkModel)
{
    auto item = workItem("write docs", TarvikWorkState::queued());
    kernel.add(item);
    const auto before = kernel.timeline().size();

    EXPECT_FALSE(kernel.move(tarvik::Uuid::random(), TarvikWorkState::running()));
    EXPECT_FALSE(kernel.move(item.id, TarvikWorkState::completed()));
    EXPECT_EQ(kernel.timeline().size(), before);
    EXPECT_EQ(kernel.item(item.id)->state, TarvikWorkState::queued());

    // The reason is part of the state: it is compared along with the kind and written into the
    // event after a colon.
    EXPECT_TRUE(kernel.move(item.id, TarvikWorkState::blocked("waiting for keys")));
    EXPECT_EQ(kernel.item(item.id)->state, TarvikWorkState::blocked("waiting for keys"));
    EXPECT_EQ(kernel.timeline().back().event,
              TarvikKernelEvent(TarvikKernelEvent::WorkStateChanged{item.id, "blocked:waiting for keys"}));
}

// Work is offered when it is queued or planned and every dependency is completed. Here low,
// critical and normal qualify and come out by priority, not in the order they were added. The item
// already in ready is left out although it is critical.
TEST_F(KernelTest, ReadyWorkNeedsCompletedDependenciesAndComesMostUrgentFirst)
{
    auto done = workItem("done", TarvikWorkState::completed());
    auto open = workItem("open", TarvikWorkState::running());
    auto low = workItem("low", TarvikWorkState::queued(), TarvikPriority::low);
    auto critical = workItem("critical", TarvikWorkState::planned(), TarvikPriority::critical, {done.id});
    // Naming the same dependency twice must not hold the item back.
    auto normal = workItem("normal", TarvikWorkState::queued(), TarvikPriority::normal, {done.id, done.id});
    auto alreadyReady = workItem("ready", TarvikWorkState::ready(), TarvikPriority::critical);
    auto waitsOnOpen = workItem("waits", TarvikWorkState::queued(), TarvikPriority::high, {open.id});
    // A dependency on an id the kernel does not hold counts as unmet, so this item is never
    // offered here.
    auto waitsOnNothing = workItem("dangling", TarvikWorkState::queued(), TarvikPriority::high,
                                   {tarvik::Uuid::random()});
    for (const auto& item : {done, open, low, critical, normal, alreadyReady, waitsOnOpen, waitsOnNothing})
        kernel.add(item);

    std::vector<std::string> titles;
    for (const auto& item : kernel.readyWork())
        titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"critical", "normal", "low"}));
}

// Agents come sorted by the text of their id and locks by path, so two snapshots can be compared
// without regard to insertion order. The ids are random, and b.swift is locked before a.swift, so
// insertion order would not pass by design.
TEST_F(KernelTest, SnapshotIsSortedAndStartsEmpty)
{
    auto empty = kernel.snapshot();
    EXPECT_TRUE(empty.agents.empty() && empty.work.empty() && empty.locks.empty() && empty.waiting.empty());
    EXPECT_EQ(empty.events, 0);

    std::vector<tarvik::Uuid> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(agentIn(State::ready()));
    kernel.lock("src/b.swift", ids[0]);
    kernel.lock("src/a.swift", ids[1]);
    auto snapshot = kernel.snapshot();
    std::vector<std::string> texts;
    for (const auto& [id, state] : snapshot.agents) {
        texts.push_back(id.string());
        EXPECT_EQ(state, "ready");
    }
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    ASSERT_EQ(snapshot.locks.size(), 2u);
    EXPECT_EQ(snapshot.locks[0], std::make_pair(std::string("src/a.swift"), ids[1]));
}

// Routine events such as agent creation, moves and locks are filtered out, which is why the list
// is empty after the setup.
TEST_F(KernelTest, NotableKeepsLoopsAndDeadlocksInLogOrder)
{
    auto a = agentIn(State::running());
    kernel.lock("x", a);
    EXPECT_TRUE(kernel.notable().empty());

    kernel.noteFailure({"build", "x"}, a);
    kernel.noteFailure({"build", "x"}, a);
    kernel.noteFailure({"build", "x"}, a);
    // An agent waiting on itself is the smallest cycle, enough to make deadlock() record an event
    // after the loop.
    kernel.waits(a, a);
    kernel.deadlock();
    auto notable = kernel.notable();
    ASSERT_EQ(notable.size(), 2u);
    EXPECT_TRUE(notable[0].event.as<TarvikKernelEvent::LoopDetected>());
    EXPECT_TRUE(notable[1].event.as<TarvikKernelEvent::DeadlockDetected>());
}

class KernelWithLongLogTest : public KernelTest {
protected:
    // The threads log 8 × 250 writes and as many moves, 4000 records before setup is counted. A
    // shorter log would drop the oldest ones, the lock refusals among them, and the counts below
    // would come out low.
    KernelWithLongLogTest() : KernelTest({4, 300, 3, 100000}) {}
};

// Many threads contend for one path and write another; serialised operations grant the lock once
// and lose no write.
TEST_F(KernelWithLongLogTest, OperationsFromManyThreadsRunOneAtATime)
{
    constexpr int threads = 8;
    constexpr int writes = 250;
    std::vector<tarvik::Uuid> agents;
    for (int i = 0; i < threads; ++i)
        agents.push_back(agentIn(State::running()));
    auto reader = agentIn(State::running());
    kernel.noteRead("shared.txt", reader);

    // Sized in advance so that each thread writes to its own element and the vector never
    // reallocates while they run.
    std::vector<TarvikKernel::LockOutcome> outcomes(threads);
    // Holds every thread until all 8 have arrived, so that they compete for the lock together.
    std::barrier start(threads);
    {
        // The jthreads join when this vector goes out of scope. The inner block makes that happen
        // before the checks read outcomes and the kernel's final state.
        std::vector<std::jthread> workers;
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([&, i] {
                start.arrive_and_wait();
                outcomes[i] = kernel.lock("contended.txt", agents[i]);
                for (int w = 0; w < writes; ++w) {
                    kernel.noteWrite("shared.txt", agents[i]);
                    // Even steps go to planning and odd ones back to running, so each move is a
                    // legal change of state and adds one history entry.
                    kernel.move(agents[i], w % 2 ? State::running() : State::planning(), "step");
                }
            });
    }

    const auto granted = std::count_if(outcomes.begin(), outcomes.end(),
                                       [](const auto& outcome) { return outcome.isGranted(); });
    EXPECT_EQ(granted, 1);
    const auto holder = kernel.snapshot().locks.at(0).second;
    for (const auto& outcome : outcomes)
        EXPECT_TRUE(outcome.isGranted() || outcome.holder == holder);
    EXPECT_EQ(eventsOf<TarvikKernelEvent::FileChanged>().size(), static_cast<std::size_t>(threads * writes));
    EXPECT_EQ(eventsOf<TarvikKernelEvent::LockRefused>().size(), static_cast<std::size_t>(threads - 1));
    // Created, initializing, ready and running make the first 4 entries, and the 250 moves bring
    // each agent to 254. A lost or refused move would leave fewer.
    for (const auto& id : agents)
        EXPECT_EQ(kernel.agent(id)->history.size(), 4u + writes);
    // The path is listed once, although it was written 2000 times after the reader saw it.
    EXPECT_EQ(kernel.staleReads(reader), std::vector<std::string>{"shared.txt"});
}

} // namespace
