/*
 * Keeps file locks and read versions in maps behind the kernel's one mutex. A lock is a lease:
 * lock() compares it with the clock when another agent asks for the path, so an expired entry can
 * stay in the map until it is replaced or released. Writes raise a counter for each path, reads
 * copy it, and staleReads compares the two.
 */
#include "TarvikKit/Kernel/Kernel.hpp"

#include <algorithm>

TarvikKernel::LockOutcome TarvikKernel::lock(const std::string& path, const tarvik::Uuid& agent)
{
    std::scoped_lock guard(m_mutex);
    auto found = m_locks.find(path);
    // The holder may ask again and gets a fresh expiry. With 300 seconds, a lock taken at 0 is
    // open to others at exactly 300.
    if (found != m_locks.end() && found->second.holder != agent && found->second.expires > m_clock.now()) {
        const auto holder = found->second.holder;
        record(TarvikKernelEvent::LockRefused{path, agent, holder});
        return LockOutcome::heldBy(holder);
    }
    const auto taken = m_clock.now();
    const auto expires = m_clock.now().adding(m_limits.lockSeconds);
    m_locks.insert_or_assign(path, TarvikFileLock{path, agent, taken, expires});
    record(TarvikKernelEvent::LockGranted{path, agent});
    return LockOutcome::granted();
}

void TarvikKernel::unlock(const std::string& path, const tarvik::Uuid& from)
{
    std::scoped_lock guard(m_mutex);
    auto found = m_locks.find(path);
    // An agent whose expired lock has passed to another must not free the new holder's.
    if (found != m_locks.end() && found->second.holder == from)
        m_locks.erase(found);
}

void TarvikKernel::releaseLocks(const tarvik::Uuid& of)
{
    std::scoped_lock guard(m_mutex);
    releaseLocksLocked(of);
}

void TarvikKernel::releaseLocksLocked(const tarvik::Uuid& of)
{
    std::erase_if(m_locks, [&of](const auto& entry) { return entry.second.holder == of; });
}

void TarvikKernel::noteRead(const std::string& path, const tarvik::Uuid& by)
{
    std::scoped_lock guard(m_mutex);
    auto version = m_fileVersions.find(path);
    // Version 0 stands for a path with no noted write: the first write makes it 1, and 0 < 1 turns
    // this read stale.
    m_reads[by].insert_or_assign(path, version == m_fileVersions.end() ? 0 : version->second);
}

void TarvikKernel::noteWrite(const std::string& path, const tarvik::Uuid& by)
{
    std::scoped_lock guard(m_mutex);
    ++m_fileVersions[path];
    record(TarvikKernelEvent::FileChanged{path, by});
}

std::vector<std::string> TarvikKernel::staleReads(const tarvik::Uuid& agent) const
{
    std::scoped_lock guard(m_mutex);
    std::vector<std::string> stale;
    auto readings = m_reads.find(agent);
    if (readings == m_reads.end())
        return stale;
    for (const auto& [path, read] : readings->second) {
        auto version = m_fileVersions.find(path);
        if (version != m_fileVersions.end() && read < version->second)
            stale.push_back(path);
    }
    std::sort(stale.begin(), stale.end());
    return stale;
}
