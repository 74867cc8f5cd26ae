#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarvik::WorkHandoff;

// Holds a worker until the test lets it go or it is stopped.
struct Gate {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool open = false;

    // Whether it was opened, rather than stopped.
    bool pass(std::stop_token stop)
    {
        std::unique_lock lock(mutex);
        return changed.wait(lock, stop, [&] { return open; });
    }
    void openUp()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

TEST(WorkHandoff, ResultsComeBackOnTheMainThreadInOrder)
{
    tarvik::MainQueue queue;
    std::vector<std::string> seen;
    const auto main = std::this_thread::get_id();
    WorkHandoff handoff(queue.poster());
    tarvik::Task slot;
    handoff.start([&](std::stop_token) -> WorkHandoff::Job {
        handoff.handBack([&] { seen.push_back("halfway"); });
        return [&] { seen.push_back(std::this_thread::get_id() == main ? "done on main" : "done elsewhere"); };
    });
    handoff.startIn(slot, [&](std::stop_token) -> WorkHandoff::Job { return [&] { seen.push_back("slot done"); }; });
    while (seen.size() < 3 && queue.waitAndDrain(std::chrono::seconds(30)) > 0) {}
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"done on main", "halfway", "slot done"}));
}

TEST(WorkHandoff, WhenTheOwnerGoesItsWorkIsStoppedAndNothingComesBack)
{
    tarvik::MainQueue queue;
    Gate gate;
    bool reached = false;
    std::optional<bool> passed;
    tarvik::Task slot;
    {
        WorkHandoff handoff(queue.poster());
        handoff.start([&, back = handoff.handBacker()](std::stop_token stop) -> WorkHandoff::Job {
            passed = gate.pass(stop);
            back([&] { reached = true; });
            return [&] { reached = true; };
        });
        // Ends the slot's earlier work: one worker per slot.
        handoff.startIn(slot, [&](std::stop_token stop) -> WorkHandoff::Job {
            return gate.pass(stop) ? WorkHandoff::Job([&] { reached = true; }) : nullptr;
        });
        handoff.startIn(slot, [&](std::stop_token) -> WorkHandoff::Job { return [&] { reached = true; }; });
        slot.join();
    }
    EXPECT_EQ(passed, false) << "stopped, and joined before the owner went";
    queue.drain();
    EXPECT_FALSE(reached);
}

} // namespace
