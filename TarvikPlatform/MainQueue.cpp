/*
 * Keeps posted jobs in a queue and timers in a map sorted by due time, both in a shared state
 * behind one mutex. Posting and starting timers only record work and call the wake handler; drain
 * and runDueTimers take that work out under the mutex and run it with the mutex released, so
 * callbacks may post, start or cancel freely. Timer handles and posters refer to the state weakly
 * and so do nothing to the queue once it is gone.
 */
#include "TarvikPlatform/MainQueue.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace tarvik {

using TimerKey = std::pair<MonotonicClock::TimePoint, std::uint64_t>;

struct MainQueue::Timer::Entry {
    // Weak because the state's map owns the entries: a strong pointer back would form a cycle that
    // keeps both alive.
    std::weak_ptr<MainQueue::State> state;
    Job job;
    Duration interval{}; // zero for a one-shot timer
    // The due time followed by a sequence number, which keeps keys unique and lets timers due at
    // the same moment fire in the order they were queued.
    TimerKey key;        // guarded by the state's mutex
    std::atomic<bool> active{true};
};

struct MainQueue::State {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<Job> jobs;
    std::map<TimerKey, std::shared_ptr<Timer::Entry>> timers;
    std::uint64_t nextSequence = 0;
    std::function<void()> wake;
};

void MainQueue::postTo(State& state, Job job)
{
    {
        std::lock_guard lock(state.mutex);
        state.jobs.push_back(std::move(job));
    }
    state.posted.notify_all();
    if (state.wake)
        state.wake();
}

MainQueue::MainQueue(const MonotonicClock& clock) : m_clock(clock), m_state(std::make_shared<State>())
{}

MainQueue::~MainQueue() = default;

MainQueue& MainQueue::shared()
{
    static MainQueue queue;
    return queue;
}

void MainQueue::post(Job job)
{
    postTo(*m_state, std::move(job));
}

std::function<void(MainQueue::Job)> MainQueue::poster() const
{
    std::weak_ptr<State> state = m_state;
    return [state](Job job) {
        // The lock keeps the state alive until the post is done, even if the queue is destroyed
        // meanwhile.
        if (auto alive = state.lock())
            postTo(*alive, std::move(job));
    };
}

std::size_t MainQueue::drain()
{
    std::deque<Job> batch;
    {
        std::lock_guard lock(m_state->mutex);
        // Taking the whole queue at once leaves jobs posted by this batch for the next call.
        batch.swap(m_state->jobs);
    }
    std::size_t ran = 0;
    while (!batch.empty()) {
        Job job = std::move(batch.front());
        // Removed before it runs, so a job that throws is not put back with the rest and does not
        // run again.
        batch.pop_front();
        try {
            job();
        } catch (...) {
            // The jobs behind the failed one keep their place ahead of anything posted since.
            std::lock_guard lock(m_state->mutex);
            m_state->jobs.insert(m_state->jobs.begin(), std::make_move_iterator(batch.begin()),
                                 std::make_move_iterator(batch.end()));
            throw;
        }
        ++ran;
    }
    return ran;
}

std::size_t MainQueue::waitAndDrain(std::chrono::milliseconds limit)
{
    {
        std::unique_lock lock(m_state->mutex);
        // The predicate is checked before waiting, so a job that is already queued returns at
        // once. A timer coming due does not end the wait.
        m_state->posted.wait_for(lock, limit, [this] { return !m_state->jobs.empty(); });
    }
    return drain();
}

MainQueue::Timer MainQueue::after(Duration delay, Job job)
{
    return start(delay, Duration::zero(), std::move(job));
}

MainQueue::Timer MainQueue::every(Duration interval, Job job)
{
    // A zero interval marks a one-shot timer in the entry, and runDueTimers divides by the
    // interval.
    if (interval <= Duration::zero())
        throw std::invalid_argument("a repeating timer needs a positive interval");
    return start(interval, interval, std::move(job));
}

MainQueue::Timer MainQueue::start(Duration delay, Duration interval, Job job)
{
    auto entry = std::make_shared<Timer::Entry>();
    entry->state = m_state;
    entry->job = std::move(job);
    entry->interval = interval;
    {
        std::lock_guard lock(m_state->mutex);
        entry->key = {m_clock.now() + delay, m_state->nextSequence++};
        m_state->timers.emplace(entry->key, entry);
    }
    if (m_state->wake)
        m_state->wake();
    return Timer(entry);
}

std::size_t MainQueue::runDueTimers()
{
    // Read once, so a slow callback cannot keep a repeating timer due within the same call.
    const auto now = m_clock.now();
    std::size_t fired = 0;
    for (;;) {
        std::shared_ptr<Timer::Entry> entry;
        {
            std::lock_guard lock(m_state->mutex);
            auto first = m_state->timers.begin();
            if (first == m_state->timers.end() || first->first.first > now)
                break;
            entry = first->second;
            m_state->timers.erase(first);
            if (entry->interval > Duration::zero()) {
                auto next = entry->key.first + entry->interval;
                // Skips missed firings while staying on the original grid: due at 100 with
                // interval 10 and now at 135, next starts at 110, (135 - 110) / 10 + 1 = 3
                // intervals are added, and it is queued for 140, strictly after now.
                if (next <= now)
                    next += ((now - next) / entry->interval + 1) * entry->interval;
                entry->key = {next, m_state->nextSequence++};
                // Queued again before the job runs, so a job that cancels its own timer finds and
                // removes the new entry.
                m_state->timers.emplace(entry->key, entry);
            } else {
                entry->active = false;
            }
        }
        // The local pointer keeps the entry and its job alive even if the job drops the timer's
        // handle.
        entry->job();
        ++fired;
    }
    return fired;
}

// The deadline may already have passed if due timers have not been run yet.
std::optional<MonotonicClock::TimePoint> MainQueue::nextTimerDeadline() const
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->timers.empty())
        return std::nullopt;
    return m_state->timers.begin()->first.first;
}

void MainQueue::setWakeHandler(std::function<void()> wake)
{
    m_state->wake = std::move(wake);
}

MainQueue::Timer::Timer(std::shared_ptr<Entry> entry) : m_entry(std::move(entry))
{}

MainQueue::Timer::Timer(Timer&&) noexcept = default;

MainQueue::Timer& MainQueue::Timer::operator=(Timer&& other) noexcept
{
    if (this != &other) {
        // The map shares ownership of the old entry, so replacing the pointer alone would leave
        // that timer running.
        cancel();
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

MainQueue::Timer::~Timer()
{
    cancel();
}

void MainQueue::Timer::cancel()
{
    if (!m_entry)
        return;
    m_entry->active = false;
    if (auto state = m_entry->state.lock()) {
        std::lock_guard lock(state->mutex);
        // A one-shot timer that has fired is no longer in the map, so nothing is found and
        // cancelling again is harmless.
        auto found = state->timers.find(m_entry->key);
        if (found != state->timers.end() && found->second == m_entry)
            state->timers.erase(found);
    }
}

bool MainQueue::Timer::isActive() const
{
    return m_entry && m_entry->active;
}

} // namespace tarvik
