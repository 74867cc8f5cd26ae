/*
 * Finds and breaks wait cycles, counts repeated failures and cancels agent trees. Public methods
 * take the mutex once and leave shared work to the Locked helpers, because a std::mutex must not
 * be locked again by the thread that holds it. Waits map one agent to the next, so the cycle
 * search follows a single chain from each start. Cancelling an agent also drops its locks and its
 * wait.
 */
#include "TarvikKit/Kernel/Kernel.hpp"

#include "TarvikKit/Kernel/FailureSignature.hpp"

#include <algorithm>
#include <unordered_set>

void TarvikKernel::waits(const tarvik::Uuid& agent, const tarvik::Uuid& on)
{
    std::scoped_lock lock(m_mutex);
    m_waitingOn.insert_or_assign(agent, on);
}

std::optional<std::vector<tarvik::Uuid>> TarvikKernel::deadlock()
{
    std::scoped_lock lock(m_mutex);
    return deadlockLocked();
}

// Logs a DeadlockDetected each time it finds a cycle, so asking twice logs twice. It stops at the
// first cycle found, and the map's order decides which that is.
std::optional<std::vector<tarvik::Uuid>> TarvikKernel::deadlockLocked()
{
    std::unordered_set<tarvik::Uuid> visited;
    for (const auto& [start, ignored] : m_waitingOn) {
        if (visited.contains(start))
            continue;
        std::unordered_set<tarvik::Uuid> seen;
        std::vector<tarvik::Uuid> path;
        std::optional<tarvik::Uuid> current = start;
        while (current && !seen.contains(*current)) {
            seen.insert(*current);
            path.push_back(*current);
            auto next = m_waitingOn.find(*current);
            current = next == m_waitingOn.end() ? std::nullopt : std::optional(next->second);
        }
        if (current) {
            // The agent met twice is where the cycle begins; those before it only lead into it.
            // With A waiting on B, B on C and C on B, the path from A is A, B, C and the cycle is
            // B, C.
            std::vector<tarvik::Uuid> cycle(std::find(path.begin(), path.end(), *current), path.end());
            record(TarvikKernelEvent::DeadlockDetected{cycle});
            return cycle;
        }
        // This chain ended without a cycle, so none of its agents needs to be a start again.
        visited.insert(seen.begin(), seen.end());
    }
    return std::nullopt;
}

std::optional<tarvik::Uuid> TarvikKernel::breakDeadlock()
{
    std::scoped_lock lock(m_mutex);
    auto cycle = deadlockLocked();
    if (!cycle)
        return std::nullopt;
    auto depth = [this](const tarvik::Uuid& id) {
        auto found = m_agents.find(id);
        // An agent that is not registered counts as depth 0.
        return found == m_agents.end() ? std::int64_t{0} : found->second.depth;
    };
    // The first of the deepest, so that equal depths keep the cycle's order.
    auto victim = cycle->front();
    for (const auto& id : *cycle)
        if (depth(id) > depth(victim))
            victim = id;
    m_waitingOn.erase(victim);
    // A refused move is dropped: the victim keeps its state but not its wait.
    moveLocked(victim, TarvikAgentState::blocked(TarvikBlockReason::deadlock),
               "waiting on an agent that is waiting on it");
    return victim;
}

bool TarvikKernel::noteFailure(const TarvikFailureSignature& signature, const tarvik::Uuid& by)
{
    std::scoped_lock lock(m_mutex);
    const auto key = signature.key();
    // Counted by agent and signature key, so different failures do not add up. With a limit of 3
    // the first two answer false; the third and each later one log a loop and ask for the block.
    const auto times = ++m_failures[by][key];
    if (times < m_limits.repeatsBeforeLoop)
        return false;
    record(TarvikKernelEvent::LoopDetected{by, key, times});
    moveLocked(by, TarvikAgentState::blocked(TarvikBlockReason::loop),
               "the same failure came back " + std::to_string(times) + " times");
    return true;
}

void TarvikKernel::noteProgress(const tarvik::Uuid& by)
{
    std::scoped_lock lock(m_mutex);
    m_failures.erase(by);
}

std::int64_t TarvikKernel::cancel(const tarvik::Uuid& agent, const std::string& because)
{
    std::scoped_lock lock(m_mutex);
    return cancelLocked(agent, because);
}

std::int64_t TarvikKernel::cancelLocked(const tarvik::Uuid& agent, const std::string& because)
{
    std::unordered_map<tarvik::Uuid, std::vector<tarvik::Uuid>> children;
    for (const auto& [id, instance] : m_agents)
        if (instance.parentID)
            children[*instance.parentID].push_back(id);

    std::int64_t count = 0;
    std::vector<tarvik::Uuid> stack{agent};
    while (!stack.empty()) {
        const auto id = stack.back();
        stack.pop_back();
        auto found = m_agents.find(id);
        if (found == m_agents.end() || !found->second.isLive())
            continue;
        // An empty result means the move was made. The children are visited even when it was
        // refused.
        if (!found->second.transition(TarvikAgentState::cancelled(), because, m_clock)) {
            releaseLocksLocked(id);
            m_waitingOn.erase(id);
            ++count;
        }
        if (auto below = children.find(id); below != children.end())
            stack.insert(stack.end(), below->second.begin(), below->second.end());
    }
    record(TarvikKernelEvent::Cancelled{agent, count});
    return count;
}

std::int64_t TarvikKernel::cancelAll(const std::string& because)
{
    std::scoped_lock lock(m_mutex);
    std::vector<tarvik::Uuid> roots;
    for (const auto& [id, instance] : m_agents)
        if (!instance.parentID)
            roots.push_back(id);
    std::int64_t count = 0;
    // Each root logs its own Cancelled event, with a count of 0 when it had already finished.
    for (const auto& root : roots)
        count += cancelLocked(root, because);
    return count;
}
