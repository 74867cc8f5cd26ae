/*
 * Checks that a Task stops and joins its work when its handle goes, and that sleepFor is cut short
 * by a stop request. Latches and promises fix the order between the test's thread and the work.
 */
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Task.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>

using namespace std::chrono_literals;

namespace tarvik {
namespace {

TEST(Task, DroppingOrReplacingTheHandleCancelsTheWorkAndWaitsForIt)
{
    std::atomic<int> finished = 0;
    auto work = [&](std::stop_token stop) {
        // A full hour's sleep returns true and loops again, so only a stop request leads to the
        // increment.
        while (sleepFor(1h, stop)) {}
        ++finished;
    };
    {
        Task task(work);
        EXPECT_TRUE(task.isRunning());
    }
    // Read without waiting, so the destructor must already have joined the work.
    EXPECT_EQ(finished, 1);

    Task handle(work);
    handle = Task(work);
    EXPECT_EQ(finished, 2);
    handle.cancel();
    handle.join();
    EXPECT_EQ(finished, 3);
    EXPECT_FALSE(handle.isRunning());
}

TEST(Task, WorkMayDropItsOwnHandle)
{
    std::latch handleStored(1);
    std::promise<void> done;
    auto holder = std::make_unique<Task>();
    *holder = Task([&](std::stop_token stop) {
        // Without this wait the work could reset holder while the assignment to it is still
        // running.
        handleStored.wait();
        holder.reset();
        EXPECT_TRUE(stop.stop_requested());
        done.set_value();
    });
    handleStored.count_down();
    EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}

TEST(SleepFor, ReturnsTrueAfterTheDurationAndFalseOnceStopped)
{
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(sleepFor(1h, stopped.get_token()));
    EXPECT_TRUE(sleepFor(1ms, std::stop_token()));

    std::promise<bool> slept;
    std::latch sleeping(1);
    Task task([&](std::stop_token stop) {
        sleeping.count_down();
        slept.set_value(sleepFor(1h, stop));
    });
    sleeping.wait();
    // The stop may land just before or during the sleep, and both must give false.
    task.cancel();
    auto outcome = slept.get_future();
    ASSERT_EQ(outcome.wait_for(1s), std::future_status::ready);
    EXPECT_FALSE(outcome.get());
}

} // namespace
} // namespace tarvik
