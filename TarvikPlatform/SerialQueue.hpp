#pragma once

#include "TarvikPlatform/MainQueue.hpp"

#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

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
    [[nodiscard]] MainQueue::Timer every(Duration interval, Job job) { return m_queue.every(interval, std::move(job)); }

    // Runs `job` on the queue's thread, after what was posted before it, and waits for its
    // result: a call into a serialised object. Called from the queue's own thread (a job of the
    // same queue), it runs at once, since waiting there would never end.
    template <class Function>
    std::invoke_result_t<Function> sync(Function job)
    {
        using Result = std::invoke_result_t<Function>;
        if (std::this_thread::get_id() == m_thread.get_id())
            return job();
        auto promise = std::make_shared<std::promise<Result>>();
        auto result = promise->get_future();
        post([promise, job = std::move(job)]() mutable {
            if constexpr (std::is_void_v<Result>) {
                job();
                promise->set_value();
            } else {
                promise->set_value(job());
            }
        });
        return result.get();
    }

private:
    MainQueue m_queue;
    std::jthread m_thread;
};

} // namespace tarvik
