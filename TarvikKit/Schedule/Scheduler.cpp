/*
 * Keeps the schedules by id and the findings in one list, and decides which schedules are due,
 * which wait on an event and what a run's result amounts to. A caller takes schedules from `due`
 * or `waiting`, runs them outside, then calls `record`, which moves lastRun and with it the next
 * firing; until then a due schedule stays due. Shared state is reached inside one queue and handed
 * out as copies, so callers hold nothing that points into it. Time comes from the clock and
 * calendar given at construction.
 */
#include "TarvikKit/Schedule/Scheduler.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikKit/Schedule/NextFire.hpp"
#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace {

// Not a stable sort: schedules created at the same moment come in no set order.
void sortByCreation(std::vector<TarvikAgentSchedule>& schedules)
{
    std::sort(schedules.begin(), schedules.end(),
              [](const TarvikAgentSchedule& a, const TarvikAgentSchedule& b) { return a.created < b.created; });
}

std::vector<TarvikObservation> newestFirst(std::vector<TarvikObservation> findings)
{
    // Findings are stored in the order recorded, and the stable sort keeps that order among those
    // of the same time.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const TarvikObservation& a, const TarvikObservation& b) { return a.at > b.at; });
    return findings;
}

} // namespace

TarvikScheduler::TarvikScheduler(Now now, tarvik::Calendar calendar)
    : m_now(std::move(now)), m_calendar(std::move(calendar))
{}

void TarvikScheduler::setReassureAfter(std::int64_t quietRuns)
{
    // At least 1, because at 0 every enabled schedule would need reassurance before its first run,
    // its count of 0 already reaching the bar.
    m_queue.sync([&] { m_reassureAfterQuietRuns = std::max<std::int64_t>(quietRuns, 1); });
}

void TarvikScheduler::add(TarvikAgentSchedule schedule)
{
    // An id already present has its whole schedule replaced, run record included; its findings
    // live in a separate list and stay.
    m_queue.sync([&] { m_schedules.insert_or_assign(schedule.id, std::move(schedule)); });
}

void TarvikScheduler::remove(const tarvik::Uuid& id)
{
    // Past findings are kept and can still be asked for under the removed id.
    m_queue.sync([&] { m_schedules.erase(id); });
}

std::vector<TarvikAgentSchedule> TarvikScheduler::all() const
{
    return m_queue.sync([&] {
        std::vector<TarvikAgentSchedule> schedules;
        schedules.reserve(m_schedules.size());
        for (const auto& entry : m_schedules)
            schedules.push_back(entry.second);
        sortByCreation(schedules);
        return schedules;
    });
}

std::optional<TarvikAgentSchedule> TarvikScheduler::schedule(const tarvik::Uuid& id) const
{
    return m_queue.sync([&]() -> std::optional<TarvikAgentSchedule> {
        const auto found = m_schedules.find(id);
        if (found == m_schedules.end())
            return std::nullopt;
        return found->second;
    });
}

void TarvikScheduler::setEnabled(const tarvik::Uuid& id, bool enabled)
{
    m_queue.sync([&] {
        // Only the flag changes. Since lastRun stays, a schedule whose time passed while it was
        // off is due as soon as it is on again.
        if (const auto found = m_schedules.find(id); found != m_schedules.end())
            found->second.isEnabled = enabled;
    });
}

// Used by nextFire and due from within the queue, so it does not enter the queue itself.
std::optional<tarvik::Date> TarvikScheduler::nextFireFrom(const TarvikAgentSchedule& schedule, tarvik::Date base) const
{
    return TarvikNextFire::after(base, schedule.cadence, m_calendar);
}

std::optional<tarvik::Date> TarvikScheduler::nextFire(const tarvik::Uuid& id) const
{
    return m_queue.sync([&]() -> std::optional<tarvik::Date> {
        const auto found = m_schedules.find(id);
        if (found == m_schedules.end() || !found->second.isEnabled)
            return std::nullopt;
        const TarvikAgentSchedule& schedule = found->second;
        // A schedule that has not run counts from its creation, and a last run before the creation
        // is passed over in favour of the creation.
        return nextFireFrom(schedule, std::max(schedule.lastRun.value_or(schedule.created), schedule.created));
    });
}

std::vector<TarvikAgentSchedule> TarvikScheduler::due() const
{
    return m_queue.sync([&] {
        // Read once, so that all schedules are judged against the same moment.
        const tarvik::Date now = m_now();
        // Pointers spare copying schedules while sorting. They hold only while the map is
        // unchanged, so the copies are made before the queue is left.
        std::vector<const TarvikAgentSchedule*> kept;
        for (const auto& entry : m_schedules) {
            const TarvikAgentSchedule& schedule = entry.second;
            if (!schedule.isEnabled || !schedule.cadence.isClock())
                continue;
            // Unlike nextFire, measured from the last run even when that is before the creation.
            const auto next = nextFireFrom(schedule, schedule.lastRun.value_or(schedule.created));
            // Missed times fold into one run: a daily 09:00 last run on Monday at 09:00 has
            // Tuesday 09:00 as its next, so on Thursday at noon it is due once, and recording that
            // run moves the next to Friday.
            if (next && *next <= now)
                kept.push_back(&schedule);
        }
        std::sort(kept.begin(), kept.end(),
                  [](const TarvikAgentSchedule* a, const TarvikAgentSchedule* b) { return a->created < b->created; });
        std::vector<TarvikAgentSchedule> schedules;
        schedules.reserve(kept.size());
        for (const TarvikAgentSchedule* schedule : kept)
            schedules.push_back(*schedule);
        return schedules;
    });
}

std::vector<TarvikAgentSchedule> TarvikScheduler::waiting(TarvikWakeEvent event) const
{
    return m_queue.sync([&] {
        std::vector<TarvikAgentSchedule> schedules;
        for (const auto& entry : m_schedules) {
            // lastRun plays no part here: an event schedule is picked at every matching wake,
            // however recent its last run.
            const auto* onEvent = std::get_if<TarvikCadence::OnEvent>(&entry.second.cadence.value);
            if (entry.second.isEnabled && onEvent && onEvent->event == event)
                schedules.push_back(entry.second);
        }
        return schedules;
    });
}

TarvikScheduledOutcome TarvikScheduler::record(const tarvik::Uuid& id, std::optional<TarvikObservation> finding,
                                               std::optional<std::string> failure)
{
    using Outcome = TarvikScheduledOutcome;
    return m_queue.sync([&]() -> Outcome {
        const auto found = m_schedules.find(id);
        // Reached when a schedule is removed while its run is in progress; the finding is then not
        // stored.
        if (found == m_schedules.end())
            return {Outcome::Failed{"no such schedule"}};
        TarvikAgentSchedule& schedule = found->second;
        // Set before the result is looked at, so failed and quiet runs count as runs too. A
        // one-off whose time is not after this moment has no further firing.
        schedule.lastRun = m_now();
        // A failure wins over a finding given with it, and leaves quietRuns alone: it neither adds
        // to the row of quiet runs nor ends it.
        if (failure)
            return {Outcome::Failed{std::move(*failure)}};
        if (!finding) {
            ++schedule.quietRuns;
            return {Outcome::Quiet{}};
        }
        // Copied, since the outcome below takes the original. Findings under the bar are stored as
        // well and also end the row of quiet runs.
        m_findings.push_back(*finding);
        schedule.lastFinding = m_now();
        schedule.quietRuns = 0;
        // A finding exactly at the bar is Found; only a lower one is BelowBar.
        if (finding->significance < schedule.speakOnlyIf)
            return {Outcome::BelowBar{std::move(*finding)}};
        return {Outcome::Found{std::move(*finding)}};
    });
}

bool TarvikScheduler::needsReassurance(const tarvik::Uuid& id) const
{
    return m_queue.sync([&] {
        const auto found = m_schedules.find(id);
        // With a threshold of 3 this turns true at the third quiet run and stays so until a
        // finding sets the count to 0. Unknown and disabled schedules answer false.
        return found != m_schedules.end() && found->second.isEnabled &&
               found->second.quietRuns >= m_reassureAfterQuietRuns;
    });
}

std::vector<TarvikObservation> TarvikScheduler::recentFindings(std::int64_t limit) const
{
    return m_queue.sync([&] {
        std::vector<TarvikObservation> findings = newestFirst(m_findings);
        // Limited before the cast, so the resize only shortens: of 3 findings a limit of 10 gives
        // 3 and a limit of -5 gives none.
        findings.resize(
            static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, static_cast<std::int64_t>(findings.size()))));
        return findings;
    });
}

std::vector<TarvikObservation> TarvikScheduler::findings(const tarvik::Uuid& scheduleID) const
{
    return m_queue.sync([&] {
        std::vector<TarvikObservation> findings;
        // Matches the scheduleID held in the observation, not the id that was passed to `record`.
        for (const TarvikObservation& finding : m_findings)
            if (finding.scheduleID == scheduleID)
                findings.push_back(finding);
        return newestFirst(std::move(findings));
    });
}

std::size_t std::hash<TarvikObservation>::operator()(const TarvikObservation& observation) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(observation.id)
        .add(observation.scheduleID)
        .add(observation.agentID)
        .add(observation.headline)
        .add(observation.detail)
        .add(observation.significance);
    // Items go in one by one in list order, so the order of the evidence is part of the hash.
    for (const std::string& item : observation.evidence)
        feed.add(item);
    return feed.add(observation.at).value();
}

namespace tarvik::json {

Value Coding<TarvikObservation>::encode(const TarvikObservation& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("scheduleID", value.scheduleID)
        .set("agentID", value.agentID)
        .set("headline", value.headline)
        .set("detail", value.detail)
        .set("significance", value.significance)
        .set("evidence", value.evidence)
        .set("at", value.at)
        .take();
}

TarvikObservation Coding<TarvikObservation>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // Filled by position, so this order must follow the struct's declaration. Swapping the two
    // leading ids, or headline and detail, would still compile and mix up their values. No key has
    // a fallback here, unlike in the schedule's reader.
    return {object.required<Uuid>("id"),
            object.required<Uuid>("scheduleID"),
            object.required<std::string>("agentID"),
            object.required<std::string>("headline"),
            object.required<std::string>("detail"),
            object.required<TarvikSignificance>("significance"),
            object.required<std::vector<std::string>>("evidence"),
            object.required<Date>("at")};
}

} // namespace tarvik::json
