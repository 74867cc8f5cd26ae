#pragma once

#include "TarvikPlatform/MainQueue.hpp"

#include <functional>
#include <memory>
#include <thread>

namespace tarvik {

// An object's own thread that runs its jobs one at a time, in order, with timers on an injected
// monotonic clock: what makes an object serialised without locks. Jobs still queued when it is
// destroyed are dropped; the thread is joined first, so nothing runs after.
class SerialQueue {
public:
    using Job = MainQueue::Job;
    using Duration = MainQueue::Duration;

    explicit SerialQueue(const MonotonicClock& clock = SteadyClock::shared());
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(Job job) { m_queue.post(std::move(job)); }
    // Posts from any thread and may outlive the queue; what it posts afterwards is dropped.
    std::function<void(Job)> poster() const { return m_queue.poster(); }
    [[nodiscard]] MainQueue::Timer after(Duration delay, Job job) { return m_queue.after(delay, std::move(job)); }

private:
    MainQueue m_queue;
    std::jthread m_thread;
};

} // namespace tarvik
