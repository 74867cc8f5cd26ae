/*
 * Checks a queue that carries jobs from any thread to the one that drains it, and the timers that
 * run on that same thread. Jobs enter through post or a poster handle and run inside drain or
 * waitAndDrain; timers run inside runDueTimers. Timer time comes from a ManualMonotonicClock that
 * the tests advance, so nothing sleeps to make a timer due. A timer lives as long as its Timer
 * handle, which is why the tests hold on to the handles.
 */
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Task.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace tarvik {
namespace {

TEST(MainQueue, DrainRunsQueuedJobsInOrderAndLeavesJobsTheyPostForTheNextDrain)
{
    ManualMonotonicClock clock;
    MainQueue queue(clock);
    std::vector<std::string> ran;
    queue.post([&] {
        ran.push_back("a");
        // Posted while drain is running. It must wait for the next call, or a job that keeps
        // posting itself would never let drain return.
        queue.post([&] { ran.push_back("posted by a"); });
    });
    queue.post([&] { ran.push_back("b"); });

    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(ran.back(), "posted by a");
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(MainQueue, AFailingJobKeepsTheJobsBehindItQueued)
{
    ManualMonotonicClock clock;
    MainQueue queue(clock);
    std::vector<int> ran;
    queue.post([] { throw std::runtime_error("boom"); });
    queue.post([&] { ran.push_back(1); });
    queue.post([&] { ran.push_back(2); });

    // The exception leaves drain, but the failing job is already off the queue. The next call
    // therefore runs the two behind it and does not throw again.
    EXPECT_THROW(queue.drain(), std::runtime_error);
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(MainQueue, WorkerHandsItsResultBackThroughThePostedJob)
{
    ManualMonotonicClock clock;
    MainQueue queue(clock);
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    int result = 0;
    Task worker([&](std::stop_token) {
        int computed = 6 * 7;
        // computed is copied because the worker's local may be gone when the job runs. The other
        // variables belong to the test, which outlasts the job.
        queue.post([&, computed] {
            result = computed;
            ranOn = std::this_thread::get_id();
        });
    });

    // The job runs inside this call, so result and ranOn are written by the same thread that reads
    // them below.
    EXPECT_EQ(queue.waitAndDrain(10s), 1u);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, mainThread);
}

TEST(MainQueue, PosterHandleOutlivesItsQueueAndDropsWhatComesAfter)
{
    ManualMonotonicClock clock;
    std::function<void(MainQueue::Job)> post;
    int ran = 0;
    {
        MainQueue queue(clock);
        post = queue.poster();
        post([&] { ++ran; });
        EXPECT_EQ(queue.drain(), 1u);
    }
    // The queue is gone by now. The handle must drop the job quietly, so ran stays at 1.
    post([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

TEST(MainQueue, WakeHandlerHearsPostsAndNewTimers)
{
    ManualMonotonicClock clock;
    MainQueue queue(clock);
    int wakes = 0;
    queue.setWakeHandler([&] { ++wakes; });
    queue.post([] {});
    // Held in a variable because a dropped handle would cancel the timer. One wake for the post
    // and one for the timer make two.
    auto timer = queue.after(1s, [] {});
    EXPECT_EQ(wakes, 2);
}

TEST(MainQueueTimers, OneShotFiresOnceWhenItsMomentComes)
{
    ManualMonotonicClock clock;
    MainQueue queue(clock);
    int fired = 0;
    auto timer = queue.after(5s, [&] { ++fired; });
    EXPECT_EQ(queue.nextTimerDeadline(), clock.now() + 5s);

    // One millisecond short of the five seconds; the next step lands exactly on the deadline,
    // which already counts as due.
    clock.advance(4999ms);
    EXPECT_EQ(queue.runDueTimers(), 0u);
    clock.advance(1ms);
    EXPECT_EQ(queue.runDueTimers(), 1u);
    clock.advance(10s);
    EXPECT_EQ(queue.runDueTimers(), 0u);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(queue.nextTimerDeadline());
}

TEST(MainQueueTimers, RepeatingTimerKeepsItsRhythmWithoutMakingUpMissedFirings)
{
    ManualMonotonicClock clock;
    const auto origin = clock.now();
    MainQueue queue(clock);
    std::vector<MonotonicClock::TimePoint> firedAt;
    auto timer = queue.every(60s, [&] { firedAt.push_back(clock.now()); });

    clock.advance(60s);
    queue.runDueTimers();
    clock.advance(90s); // the 120 s firing runs late, at 150 s; the next stays at 180 s
    queue.runDueTimers();
    // The deadline is counted from the start, not from the late run: 150 s plus 60 s would give
    // 210 s, but the rhythm asks for 180 s.
    EXPECT_EQ(queue.nextTimerDeadline(), origin + 180s);
    clock.advance(30s);
    queue.runDueTimers();

    EXPECT_EQ(firedAt, (std::vector{origin + 60s, origin + 150s, origin + 180s}));
    EXPECT_TRUE(timer.isActive());
}

TEST(MainQueueTimers, DueTimersFireEarliestFirstAndTiesInStartOrder)
{
    ManualMonotonicClock clock;
    MainQueue queue(clock);
    std::string order;
    // Started out of order on purpose. Deadlines decide first, giving a before c, and the two at 2
    // s keep their start order.
    auto c = queue.after(3s, [&] { order += "c"; });
    auto a = queue.after(1s, [&] { order += "a"; });
    auto b1 = queue.after(2s, [&] { order += "b1"; });
    auto b2 = queue.after(2s, [&] { order += "b2"; });

    clock.advance(3s);
    EXPECT_EQ(queue.runDueTimers(), 4u);
    EXPECT_EQ(order, "ab1b2c");
}

TEST(MainQueueTimers, CancelledDroppedAndSelfCancellingTimersStop)
{
    ManualMonotonicClock clock;
    MainQueue queue(clock);
    int cancelledFired = 0, droppedFired = 0, selfFired = 0;
    auto cancelled = queue.every(1s, [&] { ++cancelledFired; });
    {
        // The handle goes out of scope before the clock moves, and that alone must stop the timer.
        auto dropped = queue.after(1s, [&] { ++droppedFired; });
    }
    // Declared ahead of the timer so that the callback can reach its own handle and cancel it
    // while it is running.
    MainQueue::Timer self;
    self = queue.every(1s, [&] {
        ++selfFired;
        self.cancel();
    });
    cancelled.cancel();

    for (int i = 0; i < 3; ++i) {
        clock.advance(1s);
        queue.runDueTimers();
    }
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_EQ(droppedFired, 0);
    EXPECT_EQ(selfFired, 1);
    EXPECT_FALSE(self.isActive());
    EXPECT_FALSE(queue.nextTimerDeadline());
}

TEST(MainQueueTimers, TimerStartedInACallbackWithNoDelayFiresInTheSameRun)
{
    ManualMonotonicClock clock;
    MainQueue queue(clock);
    MainQueue::Timer followUp;
    bool followed = false;
    // The new handle is stored outside the callback, since a local one would cancel the timer on
    // return. Its deadline is the current moment, so the run under way picks it up and counts two.
    auto first = queue.after(1s, [&] { followUp = queue.after(0s, [&] { followed = true; }); });
    clock.advance(1s);
    EXPECT_EQ(queue.runDueTimers(), 2u);
    EXPECT_TRUE(followed);
}

TEST(MainQueueTimers, RepeatingTimerNeedsAPositiveInterval)
{
    ManualMonotonicClock clock;
    MainQueue queue(clock);
    // Without an interval the timer would be due again at the very moment it fired.
    EXPECT_THROW((void)queue.every(0s, [] {}), std::invalid_argument);
}

} // namespace
} // namespace tarvik
