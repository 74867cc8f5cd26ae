/*
 * Picks schedules from the scheduler, passes each to the owner's work and records the answer. A
 * tick takes the due ones of its own place up to a limit; a wake takes those waiting on an event;
 * the loop repeats ticks with a pause between them. The running set, the tick records and the
 * loop's state are touched inside the runner's queue, while the scheduler, the clock and the
 * owner's functions are called outside it, so a long run does not block other calls. Stopping is a
 * request, and waitForStoppedLoops is the call that waits for the end.
 */
#include "TarvikKit/Schedule/ScheduleRunner.hpp"

#include "TarvikPlatform/Sleep.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

std::string_view described(TarvikRunPlace place)
{
    return place == TarvikRunPlace::cloud ? "in the cloud" : "on this machine";
}

TarvikRunPlace placeOf(const TarvikAgentSchedule& schedule)
{
    return schedule.runsInCloud ? TarvikRunPlace::cloud : TarvikRunPlace::thisMachine;
}

std::shared_ptr<TarvikScheduleRunner> TarvikScheduleRunner::make(std::shared_ptr<TarvikScheduler> scheduler,
                                                                 TarvikRunPlace place, Settings settings, Now now,
                                                                 Work work, AfterTick afterTick)
{
    // make_shared has to reach a public constructor, hence the Key argument, whose type callers
    // outside the class cannot name.
    return std::make_shared<TarvikScheduleRunner>(Key{}, std::move(scheduler), place, settings, std::move(now),
                                                  std::move(work), std::move(afterTick));
}

TarvikScheduleRunner::TarvikScheduleRunner(Key, std::shared_ptr<TarvikScheduler> scheduler, TarvikRunPlace place,
                                           Settings settings, Now now, Work work, AfterTick afterTick)
    : m_scheduler(std::move(scheduler)),
      m_settings(settings),
      m_place(place),
      m_now(std::move(now)),
      m_work(std::move(work)),
      m_afterTick(std::move(afterTick))
{}

TarvikScheduleRunner::~TarvikScheduleRunner() = default;

void TarvikScheduleRunner::markRunning(const tarvik::Uuid& id, bool running)
{
    m_queue.sync([&] {
        if (running)
            m_running.insert(id);
        else
            m_running.erase(id);
    });
}

TarvikScheduleRunner::Answer TarvikScheduleRunner::runWork(const TarvikAgentSchedule& schedule, std::stop_token stop)
{
    // The owner's work answers; should it throw instead, the run is a failure like any other and
    // the schedule is not left marked as running.
    try {
        return m_work(schedule, stop);
    } catch (const std::exception& error) {
        return Failure{error.what()};
    }
}

TarvikTick TarvikScheduleRunner::tick(std::stop_token stop)
{
    const std::vector<TarvikAgentSchedule> due = m_scheduler->due();
    TarvikTick tick{.at = {}, .place = m_place};
    // The running set is consulted once, as the list is drawn up.
    const std::vector<TarvikAgentSchedule> chosen = m_queue.sync([&] {
        std::vector<TarvikAgentSchedule> free;
        for (const TarvikAgentSchedule& schedule : due) {
            if (placeOf(schedule) != m_place)
                continue;
            // Counted before the running check and the limit, so considered can exceed ran.
            ++tick.considered;
            if (!m_running.contains(schedule.id))
                free.push_back(schedule);
        }
        // Held at 0 or more, because wakes ignore the limit and can push the running count past
        // it, and a negative room would become a huge size in the cast below. With a limit of 2,
        // one run in progress and three schedules due, room is 1: considered is 3 and ran is 1.
        const std::int64_t room = std::max<std::int64_t>(
            m_settings.concurrent - static_cast<std::int64_t>(m_running.size()), 0);
        free.resize(std::min<std::size_t>(free.size(), static_cast<std::size_t>(room)));
        return free;
    });
    tick.ran = static_cast<std::int64_t>(chosen.size());
    for (const TarvikAgentSchedule& schedule : chosen) {
        markRunning(schedule.id, true);
        // The stop token is not checked between runs: after a stop the remaining chosen schedules
        // still reach the work, which has to see the request itself.
        const Answer answer = runWork(schedule, stop);
        if (const auto* failure = std::get_if<Failure>(&answer)) {
            // Recording a failure also moves lastRun, so the schedule waits for its next time
            // instead of being due again at the next tick.
            m_scheduler->record(schedule.id, std::nullopt, failure->error);
            ++tick.failed;
        } else {
            // A schedule removed during its run gets a Failed outcome here, which raises neither
            // spoke nor failed.
            const auto outcome = m_scheduler->record(schedule.id, std::get<Success>(answer).finding, std::nullopt);
            if (std::holds_alternative<TarvikScheduledOutcome::Found>(outcome.value))
                ++tick.spoke;
        }
        // Unmarked only after the result is recorded. The other way round, a tick in between could
        // find the schedule still due and no longer running, and run it again.
        markRunning(schedule.id, false);
    }
    // The record carries the time the tick ended, not when it began.
    tick.at = m_now();
    remember(tick);
    return tick;
}

std::int64_t TarvikScheduleRunner::wake(TarvikWakeEvent event, std::stop_token stop)
{
    const std::vector<TarvikAgentSchedule> waiting = m_scheduler->waiting(event);
    const std::vector<TarvikAgentSchedule> chosen = m_queue.sync([&] {
        std::vector<TarvikAgentSchedule> free;
        for (const TarvikAgentSchedule& schedule : waiting)
            if (!m_running.contains(schedule.id))
                free.push_back(schedule);
        return free;
    });
    for (const TarvikAgentSchedule& schedule : chosen) {
        markRunning(schedule.id, true);
        const Answer answer = runWork(schedule, stop);
        // After a failed run lastRun and quietRuns stay as they were, but the run still counts in
        // the number returned.
        if (const auto* success = std::get_if<Success>(&answer))
            m_scheduler->record(schedule.id, success->finding, std::nullopt);
        markRunning(schedule.id, false);
    }
    return static_cast<std::int64_t>(chosen.size());
}

void TarvikScheduleRunner::remember(const TarvikTick& tick)
{
    // Quiet ticks are left out, so they cannot push records of real work out of the limited
    // history.
    if (tick.ran == 0)
        return;
    m_queue.sync([&] {
        m_ticks.push_back(tick);
        const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(m_settings.history, 0));
        // Drops from the front, where the oldest are: with a history of 3, a fourth record removes
        // the first. A history of 0 or less keeps none.
        if (m_ticks.size() > keep)
            m_ticks.erase(m_ticks.begin(), m_ticks.end() - static_cast<std::ptrdiff_t>(keep));
    });
}

void TarvikScheduleRunner::start()
{
    m_queue.sync([&] {
        if (m_isLooping)
            return;
        m_isLooping = true;
        // Needs a runner owned by a shared pointer, which `make` provides; otherwise the lock
        // below would fail and the loop end before its first tick.
        const std::weak_ptr<TarvikScheduleRunner> weak = weak_from_this();
        const auto pause = std::chrono::duration<double>(m_settings.tickSeconds);
        if (m_loop.isRunning())
            m_stoppedLoops.push_back(std::move(m_loop));
        m_loop = tarvik::Task([weak, pause](std::stop_token stop) {
            // A loop that was stopped ends here even when the runner loops again under a newer
            // loop, which would otherwise tick without pausing.
            while (!stop.stop_requested()) {
                const std::shared_ptr<TarvikScheduleRunner> runner = weak.lock();
                if (!runner || !runner->isRunning())
                    return;
                // The owner sees every record of the loop, quiet ones included, though `remember`
                // keeps only those that ran something.
                const TarvikTick done = runner->tick(stop);
                if (runner->m_afterTick)
                    runner->m_afterTick(done, stop);
                // Counted from the end of the tick and its callback: with a pause of 60 seconds
                // and 20 seconds of work, ticks begin 80 seconds apart.
                tarvik::sleepFor(pause, stop);
            }
        });
    });
}

void TarvikScheduleRunner::stop()
{
    m_queue.sync([&] {
        m_isLooping = false;
        if (!m_loop.isRunning())
            return;
        // Cancelled, and kept until it has ended: its tick in progress finishes.
        m_loop.cancel();
        m_stoppedLoops.push_back(std::move(m_loop));
        // An empty task in its place lets a second stop return early and leaves the next start
        // nothing to set aside.
        m_loop = tarvik::Task();
    });
}

void TarvikScheduleRunner::waitForStoppedLoops()
{
    // Joined outside the queue: a loop finishing its tick still calls on the runner.
    std::vector<tarvik::Task> stopped = m_queue.sync([&] { return std::exchange(m_stoppedLoops, {}); });
    for (tarvik::Task& loop : stopped)
        loop.join();
}

bool TarvikScheduleRunner::isRunning() const
{
    return m_queue.sync([&] { return m_isLooping; });
}

std::vector<TarvikTick> TarvikScheduleRunner::recentTicks() const
{
    return m_queue.sync([&] { return std::vector<TarvikTick>(m_ticks.rbegin(), m_ticks.rend()); });
}

TarvikScheduleRunner::Summary TarvikScheduleRunner::summary() const
{
    Summary summary;
    std::optional<std::pair<std::string, tarvik::Date>> earliest;
    for (const TarvikAgentSchedule& schedule : m_scheduler->all()) {
        if (!schedule.isEnabled)
            continue;
        ++summary.active;
        // Event schedules, and those removed or disabled since the list was copied, have no next
        // time; they still count as active.
        const auto next = m_scheduler->nextFire(schedule.id);
        // On equal times the earlier-created schedule keeps its place.
        if (next && (!earliest || *next < earliest->second))
            earliest = std::pair(schedule.agentID, *next);
    }
    if (earliest) {
        summary.nextAgent = earliest->first;
        summary.nextAt = earliest->second;
    }
    m_queue.sync([&] {
        summary.runningNow = static_cast<std::int64_t>(m_running.size());
        // The oldest kept record that spoke.
        const auto spoke = std::find_if(m_ticks.begin(), m_ticks.end(),
                                        [](const TarvikTick& tick) { return tick.spoke > 0; });
        if (spoke != m_ticks.end())
            summary.lastSpoke = spoke->at;
    });
    return summary;
}
