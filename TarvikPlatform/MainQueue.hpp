#pragma once

#include "TarvikPlatform/Time.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

// The main thread's work queue and timers. Any thread may post a job or start a timer; jobs and
// timer callbacks run only where the owner pumps the queue: the application's host on its main
// thread, a test by calling `drain` and `runDueTimers` itself. Timers read the injected
// monotonic clock, so a test advances a ManualMonotonicClock and fires them deterministically.
class MainQueue {
public:
    using Job = std::function<void()>;
    using Duration = MonotonicClock::TimePoint::duration;

    explicit MainQueue(const MonotonicClock& clock = SteadyClock::shared());
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // The application's queue, pumped by its host on the main thread.
    static MainQueue& shared();

    void post(Job job);
    // A handle that posts to this queue from any thread and may outlive the queue: what it posts
    // after the queue is gone is dropped, since nothing would ever run it.
    std::function<void(Job)> poster() const;
    // Runs the jobs queued when it is called, in the order they were posted; jobs they post wait
    // for the next call. Returns how many ran.
    std::size_t drain();
    // Waits until a job is queued or `limit` has passed, then drains. For tests that wait for
    // work a worker thread hands back.
    std::size_t waitAndDrain(std::chrono::milliseconds limit);

    // A started timer; it stops when cancelled or when the handle is dropped.
    class Timer {
    public:
        Timer() = default;
        Timer(Timer&&) noexcept;
        Timer& operator=(Timer&&) noexcept;
        ~Timer();
        void cancel();
        bool isActive() const;

    private:
        friend class MainQueue;
        struct Entry;
        explicit Timer(std::shared_ptr<Entry> entry);
        std::shared_ptr<Entry> m_entry;
    };

    // Fires once, `delay` from now.
    [[nodiscard]] Timer after(Duration delay, Job job);
    // Fires every `interval` (which must be positive). Firings missed while nobody ran the
    // timers are not made up: the timer fires once and keeps its rhythm.
    [[nodiscard]] Timer every(Duration interval, Job job);

    // Fires every timer whose moment has come, earliest first. Returns how many fired.
    std::size_t runDueTimers();
    std::optional<MonotonicClock::TimePoint> nextTimerDeadline() const;

    // Called, on the posting thread, whenever a job is posted or a timer started, so that a host
    // can wake its loop. Set it before other threads use the queue.
    void setWakeHandler(std::function<void()> wake);

private:
    struct State;
    static void postTo(State& state, Job job);
    Timer start(Duration delay, Duration interval, Job job);

    const MonotonicClock& m_clock;
    std::shared_ptr<State> m_state;
};

} // namespace tarvik
