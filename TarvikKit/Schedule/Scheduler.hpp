#pragma once

#include "TarvikKit/Schedule/Schedule.hpp"
#include "TarvikPlatform/Calendar.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/SerialQueue.hpp"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

// What one scheduled run of an agent found worth telling.
struct TarvikObservation {
    tarvik::Uuid id;
    tarvik::Uuid scheduleID;
    std::string agentID;
    std::string headline;
    std::string detail;
    TarvikSignificance significance = TarvikSignificance::anything;
    std::vector<std::string> evidence;
    tarvik::Date at;

    friend bool operator==(const TarvikObservation&, const TarvikObservation&) = default;
};

template <>
struct std::hash<TarvikObservation> {
    std::size_t operator()(const TarvikObservation& observation) const noexcept;
};

// Read strictly: every key present and of its type.
template <>
struct tarvik::json::Coding<TarvikObservation> {
    static Value encode(const TarvikObservation& value);
    static TarvikObservation decode(const Value& value, const Path& path);
};

// The result of recording one run.
struct TarvikScheduledOutcome {
    // At or above the schedule's bar.
    struct Found {
        TarvikObservation finding;
        friend bool operator==(const Found&, const Found&) = default;
    };
    // The run's failure, or "no such schedule".
    struct Failed {
        std::string reason;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct BelowBar {
        TarvikObservation finding;
        friend bool operator==(const BelowBar&, const BelowBar&) = default;
    };
    struct Quiet {
        friend bool operator==(const Quiet&, const Quiet&) = default;
    };
    using Case = std::variant<Found, Failed, BelowBar, Quiet>;

    Case value;

    friend bool operator==(const TarvikScheduledOutcome&, const TarvikScheduledOutcome&) = default;
};

// The keeper of agent schedules and of what their runs found, in memory: which are due, which wait
// on an event, when one fires next, and the record of each run. Serialised on a queue of its own,
// so any thread may call it; each call waits for its answer.
class TarvikScheduler {
public:
    using Now = std::function<tarvik::Date()>;
    static constexpr std::int64_t reassureAfterQuietRunsAtStart = 30;

    // `now` must be callable from any thread. The calendar counts days, hours and weekdays.
    TarvikScheduler(Now now, tarvik::Calendar calendar);
    TarvikScheduler(const TarvikScheduler&) = delete;
    TarvikScheduler& operator=(const TarvikScheduler&) = delete;

    // Below 1 counts as 1.
    void setReassureAfter(std::int64_t quietRuns);
    // Replaces whole any schedule held under the same id.
    void add(TarvikAgentSchedule schedule);
    // The schedule's findings stay.
    void remove(const tarvik::Uuid& id);
    // Every schedule, earliest created first.
    std::vector<TarvikAgentSchedule> all() const;
    std::optional<TarvikAgentSchedule> schedule(const tarvik::Uuid& id) const;
    void setEnabled(const tarvik::Uuid& id, bool enabled);
    // From the last run, or from the creation when that is later or there was none; nothing for a
    // schedule not held, disabled, or without a next firing by the clock.
    std::optional<tarvik::Date> nextFire(const tarvik::Uuid& id) const;
    // The enabled clock schedules whose next fire from the last run (or, before the first, from
    // the creation) has come, by one reading of the clock; earliest created first.
    std::vector<TarvikAgentSchedule> due() const;
    // The enabled schedules waiting on exactly `event`.
    std::vector<TarvikAgentSchedule> waiting(TarvikWakeEvent event) const;
    // Records one run: a failure wins over a finding; a finding resets the quiet count and is kept
    // whether or not it reaches the schedule's bar.
    TarvikScheduledOutcome record(const tarvik::Uuid& id, std::optional<TarvikObservation> finding,
                                  std::optional<std::string> failure);
    bool needsReassurance(const tarvik::Uuid& id) const;
    // The newest findings first, at most `limit` of them; none for a negative limit.
    std::vector<TarvikObservation> recentFindings(std::int64_t limit) const;
    // The schedule's findings, newest first.
    std::vector<TarvikObservation> findings(const tarvik::Uuid& scheduleID) const;

private:
    std::optional<tarvik::Date> nextFireFrom(const TarvikAgentSchedule& schedule, tarvik::Date base) const;

    std::unordered_map<tarvik::Uuid, TarvikAgentSchedule> m_schedules;
    std::vector<TarvikObservation> m_findings;
    Now m_now;
    tarvik::Calendar m_calendar;
    std::int64_t m_reassureAfterQuietRuns = reassureAfterQuietRunsAtStart;
    // Last, so that it stops before the state its jobs use goes.
    mutable tarvik::SerialQueue m_queue;
};
