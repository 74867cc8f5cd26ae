/*
 * Keeps the agents and work items by id behind one mutex and records their changes in a bounded
 * event list. Public methods take the lock, then read or change the maps; the helpers record and
 * moveLocked rely on a lock already held. Changes go through the transition tables before they are
 * stored, and an event follows each accepted one. Queries return copies, so results stay valid
 * after the lock is released but do not follow later changes.
 */
#include "TarvikKit/Kernel/Kernel.hpp"

#include "TarvikKit/Kernel/FailureSignature.hpp"
#include "TarvikKit/Work/WorkTransition.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// A copy of the record kept under `id`, or nothing: callers hold no reference into the kernel's maps.
template <class Record>
std::optional<Record> kernelCopy(const std::unordered_map<tarvik::Uuid, Record>& records, const tarvik::Uuid& id)
{
    const auto found = records.find(id);
    if (found == records.end())
        return std::nullopt;
    return found->second;
}

} // namespace

TarvikKernel::TarvikKernel(Limits limits, const tarvik::Clock& clock) : m_limits(limits), m_clock(clock)
{}

// Takes no lock itself: the caller must hold the mutex, which also keeps the event in step with
// the change it describes.
void TarvikKernel::record(TarvikKernelEvent event)
{
    m_events.push_back(TarvikKernelRecord{tarvik::Uuid::random(), m_clock.now(), std::move(event)});
    // A negative limit counts as zero, which would otherwise become a huge unsigned number; with
    // zero the new event is dropped again at once.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(m_limits.eventHistory, 0));
    while (m_events.size() > keep)
        m_events.pop_front();
}

// Oldest first, since events are added at the back and trimmed from the front.
std::vector<TarvikKernelRecord> TarvikKernel::timeline() const
{
    std::scoped_lock lock(m_mutex);
    return {m_events.begin(), m_events.end()};
}

std::vector<TarvikKernelRecord> TarvikKernel::notable() const
{
    std::scoped_lock lock(m_mutex);
    std::vector<TarvikKernelRecord> records;
    std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(records),
                 [](const TarvikKernelRecord& record) { return record.event.isNotable(); });
    return records;
}

void TarvikKernel::register_(TarvikAgentInstance instance)
{
    std::scoped_lock lock(m_mutex);
    // The id and definition are copied out first because the instance is moved into the map before
    // the event is built. An instance with a known id replaces the old one and is recorded as
    // created again.
    auto id = instance.id;
    auto definition = instance.definitionID;
    m_agents.insert_or_assign(id, std::move(instance));
    record(TarvikKernelEvent::AgentCreated{id, std::move(definition)});
}

std::optional<TarvikAgentInstance> TarvikKernel::agent(const tarvik::Uuid& id) const
{
    std::scoped_lock lock(m_mutex);
    return kernelCopy(m_agents, id);
}

std::int64_t TarvikKernel::liveAgentCount() const
{
    std::scoped_lock lock(m_mutex);
    return std::count_if(m_agents.begin(), m_agents.end(), [](const auto& entry) { return entry.second.isLive(); });
}

// Counts direct children in any state, finished ones included. An agent without a parent never
// matches, as an empty optional is not equal to any id.
std::int64_t TarvikKernel::childCount(const tarvik::Uuid& of) const
{
    std::scoped_lock lock(m_mutex);
    return std::count_if(m_agents.begin(), m_agents.end(),
                         [&of](const auto& entry) { return entry.second.parentID == of; });
}

TarvikKernel::MoveOutcome TarvikKernel::move(const tarvik::Uuid& agent, const TarvikAgentState& to,
                                             const std::string& because)
{
    std::scoped_lock lock(m_mutex);
    return moveLocked(agent, to, because);
}

// The body of move for callers that already hold the mutex.
TarvikKernel::MoveOutcome TarvikKernel::moveLocked(const tarvik::Uuid& agent, const TarvikAgentState& to,
                                                   const std::string& because)
{
    auto found = m_agents.find(agent);
    if (found == m_agents.end())
        return MoveOutcome::unknownAgent();
    // The transition is tried on a copy, and the stored agent is replaced only once it has been
    // accepted.
    auto moved = found->second;
    if (auto refusal = moved.transition(to, because, m_clock))
        return MoveOutcome::refused(std::move(*refusal));
    // Copied before the overwrite, because the event needs the name of the state being left.
    const auto old = found->second.state;
    found->second = std::move(moved);
    record(TarvikKernelEvent::AgentStateChanged{agent, old.name(), to.name(), because});
    // What an agent waits on has meaning only while it waits; a leftover entry would still show up
    // in the snapshot.
    if (old.kind() == TarvikAgentState::Kind::waiting && to.kind() != TarvikAgentState::Kind::waiting)
        m_waitingOn.erase(agent);
    return MoveOutcome::accepted();
}

// With a limit of two, one active agent gives true and two give false. The answer describes this
// moment and reserves no place.
bool TarvikKernel::mayStart() const
{
    std::scoped_lock lock(m_mutex);
    const auto active = std::count_if(m_agents.begin(), m_agents.end(),
                                      [](const auto& entry) { return entry.second.state.isActive(); });
    return active < m_limits.concurrentAgents;
}

void TarvikKernel::add(TarvikWorkItem item)
{
    std::scoped_lock lock(m_mutex);
    auto id = item.id;
    auto title = item.title;
    m_work.insert_or_assign(id, std::move(item));
    record(TarvikKernelEvent::WorkCreated{id, std::move(title)});
}

std::optional<TarvikWorkItem> TarvikKernel::item(const tarvik::Uuid& id) const
{
    std::scoped_lock lock(m_mutex);
    return kernelCopy(m_work, id);
}

// False covers both an unknown item and a move the table forbids; in either case nothing changes
// and no event is recorded.
bool TarvikKernel::move(const tarvik::Uuid& work, const TarvikWorkState& to)
{
    std::scoped_lock lock(m_mutex);
    auto found = m_work.find(work);
    if (found == m_work.end() || !TarvikWorkTransition::allows(found->second.state, to))
        return false;
    found->second.state = to;
    record(TarvikKernelEvent::WorkStateChanged{work, to.name()});
    return true;
}

// Ready means queued or planned with every dependency completed. An item without dependencies
// passes, while a dependency on an unknown id holds its item back.
std::vector<TarvikWorkItem> TarvikKernel::readyWork() const
{
    std::scoped_lock lock(m_mutex);
    // Looks in the map directly, since item() would try to take the mutex that is already held
    // here.
    auto completed = [this](const tarvik::Uuid& id) {
        auto found = m_work.find(id);
        return found != m_work.end() && found->second.state.kind() == TarvikWorkState::Kind::completed;
    };
    std::vector<TarvikWorkItem> ready;
    for (const auto& [id, item] : m_work) {
        const auto kind = item.state.kind();
        if (kind != TarvikWorkState::Kind::queued && kind != TarvikWorkState::Kind::planned)
            continue;
        if (std::all_of(item.dependsOn.begin(), item.dependsOn.end(), completed))
            ready.push_back(item);
    }
    // Highest priority value first. Items of equal priority stay in the map's iteration order,
    // which is unspecified.
    std::stable_sort(ready.begin(), ready.end(),
                     [](const TarvikWorkItem& a, const TarvikWorkItem& b) { return a.priority > b.priority; });
    return ready;
}

// Everything is gathered under one lock, so the lists agree with each other. Each is sorted, so
// equal contents give equal snapshots whatever order the hash maps iterate in.
TarvikKernel::Snapshot TarvikKernel::snapshot() const
{
    std::scoped_lock lock(m_mutex);
    Snapshot snapshot;
    // Upper-case hexadecimal sorts as the bytes do, so ids compare in their canonical text's order.
    auto byIdText = [](const auto& a, const auto& b) { return a.first < b.first; };
    for (const auto& [id, instance] : m_agents)
        snapshot.agents.emplace_back(id, instance.state.name());
    std::sort(snapshot.agents.begin(), snapshot.agents.end(), byIdText);
    for (const auto& [id, item] : m_work)
        snapshot.work.emplace_back(id, item.state.name());
    std::sort(snapshot.work.begin(), snapshot.work.end(), byIdText);
    for (const auto& [path, lock] : m_locks)
        snapshot.locks.emplace_back(path, lock.holder);
    std::sort(snapshot.locks.begin(), snapshot.locks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [waiter, on] : m_waitingOn)
        snapshot.waiting.emplace_back(waiter, on);
    std::sort(snapshot.waiting.begin(), snapshot.waiting.end(), byIdText);
    // The number of events still kept, so it stops growing once the history limit is reached.
    snapshot.events = static_cast<std::int64_t>(m_events.size());
    return snapshot;
}
