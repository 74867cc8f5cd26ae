/*
 * Queues file writes by path and carries them out one at a time on a worker thread. save() adds to
 * the queue, run() sleeps until the soonest entry is due or a flush is waiting, and write() calls
 * the callback and keeps the failures. One mutex guards this state, and one condition variable
 * wakes both the worker and flush(), so each waiter tests its own condition. The destructor must
 * flush before it requests the stop, because run() returns on a stop with entries still queued.
 */
#include "TarvikPlatform/BackgroundSaver.hpp"

#include "TarvikPlatform/FileError.hpp"

#include <algorithm>

namespace tarvik {

BackgroundSaver::BackgroundSaver() : m_worker([this](std::stop_token stop) { run(std::move(stop)); })
{}

BackgroundSaver::~BackgroundSaver()
{
    flush();
    m_worker.request_stop();
    m_worker.join();
}

BackgroundSaver& BackgroundSaver::shared()
{
    static BackgroundSaver saver;
    return saver;
}

void BackgroundSaver::save(const std::filesystem::path& file, Write write, std::chrono::milliseconds delay,
                           Report report)
{
    const std::lock_guard lock(m_mutex);
    // With a delay of 1000 ms, saves at 0 and 600 ms give 1000 and 1600; the smaller is kept, so
    // the newer write goes out at 1000.
    auto due = std::chrono::steady_clock::now() + delay;
    // A write already waiting keeps its moment unless this one is due sooner.
    if (const auto waiting = m_pending.find(file); waiting != m_pending.end())
        due = std::min(waiting->second.due, due);
    m_pending.insert_or_assign(file, Pending{std::move(write), std::move(report), due});
    ++m_queued;
    m_changed.notify_all();
}

void BackgroundSaver::flush()
{
    // Must not be called from a write or a report: m_writing stays true while either runs, so the
    // wait would never end.
    std::unique_lock lock(m_mutex);
    ++m_flushing;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_pending.empty() && !m_writing; });
    --m_flushing;
}

std::optional<std::string> BackgroundSaver::failure(const std::filesystem::path& file) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_failures.find(file);
    if (found == m_failures.end())
        return std::nullopt;
    return found->second;
}

void BackgroundSaver::run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, stop, [&] { return !m_pending.empty(); });
        if (stop.stop_requested())
            return;
        const auto soonest = std::min_element(
            m_pending.begin(), m_pending.end(),
            [](const auto& one, const auto& other) { return one.second.due < other.second.due; });
        const auto due = soonest->second.due;
        // Woken early by a flush, or by a change that may have queued something due sooner.
        if (m_flushing == 0 && std::chrono::steady_clock::now() < due) {
            const auto queued = m_queued;
            m_changed.wait_until(lock, stop, due, [&] { return m_flushing > 0 || m_queued != queued; });
            continue;
        }
        auto file = soonest->first;
        Pending pending = std::move(soonest->second);
        m_pending.erase(soonest);
        m_writing = true;
        lock.unlock();
        write(file, pending);
        // Drops what the callbacks captured before a flush can return, and outside the lock, since
        // their destructors may run other code.
        pending = {};
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

void BackgroundSaver::write(const std::filesystem::path& file, Pending& pending)
{
    std::optional<std::string> failure;
    try {
        pending.write();
    } catch (const FileError& error) {
        failure = error.what();
    }
    bool changed = false;
    {
        const std::lock_guard lock(m_mutex);
        // A repeated failure replaces the text but inserts nothing, so just the first of a run
        // counts as a change.
        if (failure)
            changed = m_failures.insert_or_assign(file, *failure).second;
        else
            changed = m_failures.erase(file) > 0;
    }
    // Reported with the mutex released, so a report may call save() or failure().
    if (changed && pending.report)
        pending.report(failure);
}

} // namespace tarvik
