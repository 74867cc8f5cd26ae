#pragma once

#include "TarvikKit/Schedule/Scheduler.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/SerialQueue.hpp"
#include "TarvikPlatform/Task.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Where schedules run.
#define TARVIK_ENUMERATE_RUN_PLACE(X) X(thisMachine) X(cloud)
enum class TarvikRunPlace { TARVIK_ENUMERATE_RUN_PLACE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikRunPlace, TARVIK_ENUMERATE_RUN_PLACE)

// "on this machine", "in the cloud".
std::string_view described(TarvikRunPlace place);
TarvikRunPlace placeOf(const TarvikAgentSchedule& schedule);

// What one tick did.
struct TarvikTick {
    tarvik::Date at;
    TarvikRunPlace place = TarvikRunPlace::thisMachine;
    // Due schedules of the place, those skipped as running or over the limit included.
    std::int64_t considered = 0;
    std::int64_t ran = 0;
    // Runs whose finding reached the schedule's bar.
    std::int64_t spoke = 0;
    std::int64_t failed = 0;

    bool isQuiet() const { return ran == 0; }
    friend bool operator==(const TarvikTick&, const TarvikTick&) = default;
};

// Runs the due schedules of one place on a timer, and those waiting on an event when woken, each
// through the owner's work function, recording every result with the scheduler. Serialised on a
// queue of its own; a tick or wake waiting for the scheduler or for a run leaves the runner free
// for other calls, kept apart by the set of schedules in progress. Within one tick or wake the runs
// are one after another.
class TarvikScheduleRunner : public std::enable_shared_from_this<TarvikScheduleRunner> {
public:
    struct Settings {
        // The pause after each tick of the loop, in seconds (finite, 0 or more).
        double tickSeconds = 60;
        // A tick starts at most this many schedules less the runs in progress.
        std::int64_t concurrent = 2;
        // How many tick records are kept at most.
        std::int64_t history = 200;

        static Settings standard() { return {}; }
    };

    struct Summary {
        std::int64_t active = 0;
        std::int64_t runningNow = 0;
        std::optional<std::string> nextAgent;
        std::optional<tarvik::Date> nextAt;
        std::optional<tarvik::Date> lastSpoke;
        friend bool operator==(const Summary&, const Summary&) = default;
    };

    struct Success {
        // Absent when the run found nothing.
        std::optional<TarvikObservation> finding;
    };
    struct Failure {
        std::string error;
    };
    using Answer = std::variant<Success, Failure>;
    // Runs one schedule (a copy as the scheduler held it) and answers; called from any thread, on
    // the thread that ticks or wakes, with that caller's stop token (the loop's, for its ticks).
    using Work = std::function<Answer(const TarvikAgentSchedule&, std::stop_token)>;
    using Now = std::function<tarvik::Date()>;
    // What the owner does with each record of the timer loop, on the loop's thread, before its
    // pause: the command line prints it, wakes the schedules that follow and saves.
    using AfterTick = std::function<void(const TarvikTick&, std::stop_token)>;

    // Held by a shared pointer, so that the loop can refer to the runner without keeping it.
    static std::shared_ptr<TarvikScheduleRunner> make(std::shared_ptr<TarvikScheduler> scheduler, TarvikRunPlace place,
                                                      Settings settings, Now now, Work work, AfterTick afterTick = {});
    ~TarvikScheduleRunner();
    TarvikScheduleRunner(const TarvikScheduleRunner&) = delete;
    TarvikScheduleRunner& operator=(const TarvikScheduleRunner&) = delete;

    // Runs the due schedules of this place that are not running, as many as the limit allows.
    TarvikTick tick(std::stop_token stop = {});
    // Runs every enabled schedule waiting on `event` that is not running, of either place and
    // without limit; a failed run records nothing. Answers how many ran.
    std::int64_t wake(TarvikWakeEvent event, std::stop_token stop = {});
    // Ticks at once, then one pause after each tick ends, until stopped; a second start does nothing.
    void start();
    // Ends the loop at its next check; a tick in progress finishes, its work seeing the stop.
    void stop();
    bool isRunning() const;
    // Waits until every stopped loop has ended, its tick in progress included. Not from the loop.
    void waitForStoppedLoops();
    // The kept tick records that ran something, newest first.
    std::vector<TarvikTick> recentTicks() const;
    Summary summary() const;

private:
    struct Key {};

public:
    TarvikScheduleRunner(Key, std::shared_ptr<TarvikScheduler> scheduler, TarvikRunPlace place, Settings settings,
                         Now now, Work work, AfterTick afterTick);

private:
    void remember(const TarvikTick& tick);
    Answer runWork(const TarvikAgentSchedule& schedule, std::stop_token stop);
    void markRunning(const tarvik::Uuid& id, bool running);

    std::shared_ptr<TarvikScheduler> m_scheduler;
    Settings m_settings;
    TarvikRunPlace m_place;
    Now m_now;
    Work m_work;
    AfterTick m_afterTick;
    std::set<tarvik::Uuid> m_running;
    std::vector<TarvikTick> m_ticks;
    bool m_isLooping = false;
    mutable tarvik::SerialQueue m_queue;
    // After the queue, so that they end first: a loop that is stopped but still finishing its tick
    // is kept here until it ends.
    std::vector<tarvik::Task> m_stoppedLoops;
    tarvik::Task m_loop;
};
