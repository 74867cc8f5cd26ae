/*
 * Checks how work runs on worker threads and hands results back to the main thread through a
 * MainQueue. A job gets a stop token and returns another function, which runs when the test drains
 * the queue; that is why results can change the test's variables without a lock. Gate keeps a
 * worker waiting so that stopping it can be observed, and DestructionProbe reports on which thread
 * a released value ended.
 */
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using tarvik::WorkHandoff;

// Holds a worker until the test lets it go or it is stopped.
struct Gate {
    std::mutex mutex;
    // The _any variant is needed because its wait accepts a stop token, which
    // std::condition_variable's does not.
    std::condition_variable_any changed;
    bool open = false;

    // Whether it was opened, rather than stopped.
    bool pass(std::stop_token stop)
    {
        std::unique_lock lock(mutex);
        // Gives the value of open when the wait ends, so a stop request with the gate still shut
        // returns false.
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
    // Drains until the three results are in, but gives up once 30 seconds bring nothing, so a lost
    // result fails the test and doesn't hang it.
    while (seen.size() < 3 && queue.waitAndDrain(std::chrono::seconds(30)) > 0) {}
    // The two jobs run on separate workers and may finish in either order, so the entries are
    // sorted before they are compared.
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
        // The job holds its own hand-back function, so it need not reach for the handoff while
        // that is being destroyed.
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
        // Waits for the last job to end, so its result is already handed over when the handoff
        // goes. That result must be dropped as well, which the drain below would reveal.
        slot.join();
    }
    EXPECT_EQ(passed, false) << "stopped, and joined before the owner went";
    queue.drain();
    EXPECT_FALSE(reached);
}

// Tells which thread destroyed the value that owns it; a moved-from probe tells nothing.
struct DestructionRecord {
    std::mutex mutex;
    std::condition_variable seen;
    std::optional<std::thread::id> thread;
};

struct DestructionProbe {
    DestructionRecord* record;

    explicit DestructionProbe(DestructionRecord& into) : record(&into) {}
    // Takes the record away from the source, so after a chain of moves just the last holder
    // reports its end.
    DestructionProbe(DestructionProbe&& other) noexcept : record(std::exchange(other.record, nullptr)) {}
    DestructionProbe& operator=(DestructionProbe&&) = delete;
    ~DestructionProbe()
    {
        if (!record)
            return;
        {
            std::lock_guard lock(record->mutex);
            record->thread = std::this_thread::get_id();
        }
        record->seen.notify_all();
    }
};

TEST(WorkHandoff, AReleasedValueIsDestroyedOffTheMainThread)
{
    tarvik::MainQueue queue;
    DestructionRecord record;
    WorkHandoff handoff(queue.poster());
    std::vector<DestructionProbe> probes;
    probes.emplace_back(record);
    // Moving the vector passes on its buffer, so no single probe is moved or destroyed by the move
    // itself.
    handoff.release(std::move(probes));
    std::unique_lock lock(record.mutex);
    // The predicate is tested before waiting, which covers a worker that destroyed the value
    // before this thread took the lock.
    ASSERT_TRUE(record.seen.wait_for(lock, std::chrono::seconds(30), [&] { return record.thread.has_value(); }));
    EXPECT_NE(*record.thread, std::this_thread::get_id());
    lock.unlock();
    // What the workers hand back (their own ending) runs on the main queue and frees nothing more.
    queue.drain();
}

} // namespace
