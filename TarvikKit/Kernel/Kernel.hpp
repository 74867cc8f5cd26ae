#pragma once

#include "TarvikKit/Brain/Constraint.hpp"
#include "TarvikKit/Forward.hpp"
#include "TarvikKit/Kernel/AgentInstance.hpp"
#include "TarvikKit/Kernel/FileLock.hpp"
#include "TarvikKit/Kernel/KernelRecord.hpp"
#include "TarvikKit/Kernel/TransitionRefusal.hpp"
#include "TarvikKit/Team/Constitution.hpp"
#include "TarvikKit/Team/RuntimeGuard.hpp"
#include "TarvikKit/Team/TeamAgent.hpp"
#include "TarvikKit/Work/WorkItem.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The supervisor of one mission's agents: it holds every agent instance and work item, applies
// their moves, keeps file locks, read and write versions, the wait graph and failure counts, and a
// bounded event log. Every operation runs alone and to completion (callers on other threads wait
// for their turn); nothing is thrown and nothing is written to disk.
class TarvikKernel {
public:
    struct Limits {
        std::int64_t concurrentAgents = 4;
        double lockSeconds = 300;
        std::int64_t repeatsBeforeLoop = 3;
        std::int64_t eventHistory = 2000; // 0 keeps no record; a negative value keeps none either

        static constexpr Limits standard() { return {}; }

        friend bool operator==(const Limits&, const Limits&) = default;
    };

    // The answer to a lock request: granted, or held by another agent whose lock has not run out.
    struct LockOutcome {
        static LockOutcome granted() { return {}; }
        static LockOutcome heldBy(tarvik::Uuid holder) { return LockOutcome{holder}; }

        bool isGranted() const { return !holder; }
        std::optional<tarvik::Uuid> holder; // set exactly for `heldBy`

        friend bool operator==(const LockOutcome&, const LockOutcome&) = default;
    };

    // The answer to an agent move. An agent the kernel does not hold is its own answer, so that a
    // caller cannot take it for an accepted move.
    struct MoveOutcome {
        enum class Kind { accepted, refused, unknownAgent };

        static MoveOutcome accepted() { return {Kind::accepted, std::nullopt}; }
        static MoveOutcome refused(TarvikTransitionRefusal refusal) { return {Kind::refused, std::move(refusal)}; }
        static MoveOutcome unknownAgent() { return {Kind::unknownAgent, std::nullopt}; }

        bool isAccepted() const { return kind == Kind::accepted; }

        Kind kind = Kind::accepted;
        std::optional<TarvikTransitionRefusal> refusal; // set exactly for `refused`

        friend bool operator==(const MoveOutcome&, const MoveOutcome&) = default;
    };

    // The kernel at one moment; every list is sorted (ids by canonical text, locks by path).
    struct Snapshot {
        std::vector<std::pair<tarvik::Uuid, std::string>> agents;
        std::vector<std::pair<tarvik::Uuid, std::string>> work;
        std::vector<std::pair<std::string, tarvik::Uuid>> locks;
        std::vector<std::pair<tarvik::Uuid, tarvik::Uuid>> waiting;
        std::int64_t events = 0;
    };

    // `clock` stamps every record, history entry and lock, and decides lock expiry; it must outlive
    // the kernel and be safe to call from any thread.
    explicit TarvikKernel(Limits limits = Limits::standard(),
                          const tarvik::Clock& clock = tarvik::SystemClock::shared());

    TarvikKernel(const TarvikKernel&) = delete;
    TarvikKernel& operator=(const TarvikKernel&) = delete;

    const Limits& limits() const { return m_limits; }

    // The event log, oldest first, and the notable records of it in log order.
    std::vector<TarvikKernelRecord> timeline() const;
    std::vector<TarvikKernelRecord> notable() const;

    // Agents. `register_` replaces any instance under the same id (`register` is a C++ keyword).
    void register_(TarvikAgentInstance instance);
    std::optional<TarvikAgentInstance> agent(const tarvik::Uuid& id) const;
    std::int64_t liveAgentCount() const;
    std::int64_t childCount(const tarvik::Uuid& of) const;
    MoveOutcome move(const tarvik::Uuid& agent, const TarvikAgentState& to, const std::string& because);
    // Whether one more agent may become active; nothing enforces the answer.
    bool mayStart() const;

    // Work items. A refused or unknown work move answers false and records nothing.
    void add(TarvikWorkItem item);
    std::optional<TarvikWorkItem> item(const tarvik::Uuid& id) const;
    bool move(const tarvik::Uuid& work, const TarvikWorkState& to);
    // Queued or planned items whose dependencies are all completed, most urgent first.
    std::vector<TarvikWorkItem> readyWork() const;

    // File locks and read versions. Paths are compared as given, never normalised.
    LockOutcome lock(const std::string& path, const tarvik::Uuid& agent);
    void unlock(const std::string& path, const tarvik::Uuid& from);
    void releaseLocks(const tarvik::Uuid& of);
    void noteRead(const std::string& path, const tarvik::Uuid& by);
    void noteWrite(const std::string& path, const tarvik::Uuid& by);
    // Paths written after the agent last read them, sorted.
    std::vector<std::string> staleReads(const tarvik::Uuid& agent) const;

    // Waits and deadlocks: each agent waits on at most one other.
    void waits(const tarvik::Uuid& agent, const tarvik::Uuid& on);
    std::optional<std::vector<tarvik::Uuid>> deadlock();
    // Blocks the deepest agent of a cycle and returns it.
    std::optional<tarvik::Uuid> breakDeadlock();

    // Failure loops: true once the same failure has come back `repeatsBeforeLoop` times, and then
    // the agent is moved to blocked.
    bool noteFailure(const TarvikFailureSignature& signature, const tarvik::Uuid& by);
    void noteProgress(const tarvik::Uuid& by);

    // Cancels the agent and its live descendants (the descent stops at finished agents); returns
    // how many were cancelled.
    std::int64_t cancel(const tarvik::Uuid& agent, const std::string& because);
    std::int64_t cancelAll(const std::string& because);

    Snapshot snapshot() const;

    // Team agents. An enlisted instance is held to the runtime guard: its safety report, its grant,
    // the constitution and the project's constraints decide each capability it asks for. Until
    // `govern` says otherwise the standard constitution holds, with no project constraints and
    // paths folded lexically.
    void govern(TarvikConstitution constitution, std::vector<TarvikConstraint> constraints,
                TarvikRuntimeGuard::PathNormaliser normalise = TarvikRuntimeGuard::lexicalPath);
    void enlist(const tarvik::Uuid& instance, TarvikAgent agent);
    std::optional<TarvikAgent> teamAgent(const tarvik::Uuid& instance) const;
    // The guard's decision on a request of the instance that asks, whoever the request names;
    // none when that instance is not an enlisted team agent.
    std::optional<TarvikGuardDecision> vet(const tarvik::Uuid& asking, const TarvikToolRequest& request) const;

private:
    void record(TarvikKernelEvent event);
    MoveOutcome moveLocked(const tarvik::Uuid& agent, const TarvikAgentState& to, const std::string& because);
    void releaseLocksLocked(const tarvik::Uuid& of);
    std::optional<std::vector<tarvik::Uuid>> deadlockLocked();
    std::int64_t cancelLocked(const tarvik::Uuid& agent, const std::string& because);

    const Limits m_limits;
    const tarvik::Clock& m_clock;

    mutable std::mutex m_mutex;
    std::unordered_map<tarvik::Uuid, TarvikAgentInstance> m_agents;
    std::unordered_map<tarvik::Uuid, TarvikWorkItem> m_work;
    std::unordered_map<std::string, TarvikFileLock> m_locks;
    std::unordered_map<tarvik::Uuid, tarvik::Uuid> m_waitingOn;
    std::unordered_map<tarvik::Uuid, std::unordered_map<std::string, std::int64_t>> m_failures;
    std::deque<TarvikKernelRecord> m_events;
    std::unordered_map<tarvik::Uuid, std::unordered_map<std::string, std::int64_t>> m_reads;
    std::unordered_map<std::string, std::int64_t> m_fileVersions;
    std::unordered_map<tarvik::Uuid, TarvikAgent> m_teamAgents;
    TarvikConstitution m_constitution = TarvikConstitution::standard();
    std::vector<TarvikConstraint> m_constraints;
    TarvikRuntimeGuard::PathNormaliser m_normalise = TarvikRuntimeGuard::lexicalPath;
};
