#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvik {

// Work items numbered below a count, shared among threads that each take the next one left, and
// the first failure among them: once an item throws, no more are handed out.
class SharedIndexes {
public:
    explicit SharedIndexes(std::size_t count) : m_count(count) {}
    SharedIndexes(const SharedIndexes&) = delete;
    SharedIndexes& operator=(const SharedIndexes&) = delete;

    // Calls `work(index)` with each index this thread takes, until none is left. A failure is kept
    // for `rethrowFailure` rather than thrown.
    template <class Work>
    void drain(const Work& work) noexcept
    {
        try {
            for (std::size_t index = m_next++; index < m_count; index = m_next++)
                work(index);
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // Hands out no more indexes.
    void stop() noexcept { m_next = m_count; }

    // Hands out no more indexes, and keeps `failure` when it is the first.
    void fail(std::exception_ptr failure) noexcept
    {
        stop();
        const std::lock_guard lock(m_failureMutex);
        if (!m_failure)
            m_failure = std::move(failure);
    }

    // Throws the first failure, if there was one; once every thread sharing the work has ended.
    void rethrowFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    const std::size_t m_count;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_failureMutex;
    std::exception_ptr m_failure;
};

// How many threads share `items` items: one for each `itemsPerThread` of them (below that, a
// thread costs more to start than it saves), no more than the machine's cores or `mostThreads`, and
// at least one.
inline std::size_t threadsFor(std::size_t items, std::size_t itemsPerThread, std::size_t mostThreads)
{
    return std::clamp<std::size_t>(std::min<std::size_t>({std::thread::hardware_concurrency(), mostThreads,
                                                          (items + itemsPerThread - 1) / itemsPerThread}),
                                   1, mostThreads);
}

// Runs `work` on the calling thread and on `threads - 1` helper threads at once, and returns once
// every one has ended. Each run takes its own share of the common work (from `SharedIndexes`, say)
// and must not throw.
template <class Work>
void onThreads(std::size_t threads, const Work& work)
{
    std::vector<std::jthread> helpers;
    for (std::size_t helper = 1; helper < threads; ++helper)
        helpers.emplace_back([&work] { work(); });
    work();
}

} // namespace tarvik
