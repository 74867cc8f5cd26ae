/*
 * Runs the agent schedules of a JSON file from the terminal, each as a mission. The arguments
 * become a launch, whose run() checks the model and folder, reads the file, restores the sign-in
 * and hands the schedules to a session. The session's runner calls back into it twice over: work()
 * carries out one schedule, and afterTick() reports the tick, saves, and plays the wakes that
 * finished runs left in a shared list. The sign-in must outlive the session, whose runs ask it for
 * tokens, and the runner must have stopped before the last save.
 */
#include "TarvikMacApp/Entry/ScheduleLaunch.hpp"

#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/LaunchFile.hpp"
#include "TarvikMacApp/Entry/MissionLaunch.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Calendar.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/DateFormat.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Task.hpp"
#include "TarvikPlatform/Text.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace schedulelaunch {

using Launch = TarvikScheduleLaunch;

// Lines from the runs, the ticks and the wakes may come from the loop's thread and the main one.
std::mutex printing;

// The lock covers both the write and the flush, so texts from two threads don't mix. Flushing each
// time makes a line show at once even when the output is a pipe or a file.
void schedulePrint(std::FILE* out, const std::string& text)
{
    const std::lock_guard lock(printing);
    std::fputs(text.c_str(), out);
    std::fflush(out);
}

// What one launch holds while its schedules run: the scheduler, the runner and the file.
class ScheduleSession {
public:
    // Splits the schedules between the scheduler and m_inCloud, then makes the runner last, once
    // there is something for it to run. The runner's callbacks hold a bare `this`, so the session
    // has to stay alive for as long as the runner can call them.
    ScheduleSession(const Launch& launch, std::vector<TarvikAgentSchedule> schedules, std::FILE* out,
                    std::function<std::optional<std::string>()> token)
        : m_launch(launch),
          m_out(out),
          m_token(std::move(token)),
          m_scheduler(std::make_shared<TarvikScheduler>([] { return tarvik::SystemClock::shared().now(); },
                                                        tarvik::Calendar::current()))
    {
        // The cloud's schedules are kept only to be written back as they were: a wake here would
        // otherwise run them too.
        for (TarvikAgentSchedule& schedule : schedules) {
            if (schedule.runsInCloud)
                m_inCloud.push_back(std::move(schedule));
            else
                m_scheduler->add(std::move(schedule));
        }
        m_runner = TarvikScheduleRunner::make(
            m_scheduler, TarvikRunPlace::thisMachine, TarvikScheduleRunner::Settings::standard(),
            [] { return tarvik::SystemClock::shared().now(); },
            [this](const TarvikAgentSchedule& schedule, std::stop_token stop) { return work(schedule, stop); },
            [this](const TarvikTick& tick, std::stop_token stop) { afterTick(tick, stop); });
    }

    std::size_t inCloud() const { return m_inCloud.size(); }
    TarvikScheduleRunner& runner() { return *m_runner; }

    // Prints the tick, wakes the schedules its runs call for and saves after each.
    void afterTick(const TarvikTick& tick, std::stop_token stop)
    {
        schedulePrint(m_out, Launch::tickLine(tick) + "\n");
        // Saved before the wakes, which may run for long or be cut short, so that the tick's own
        // results are already in the file.
        save();
        std::vector<TarvikWakeEvent> wakes;
        {
            // The lock is held just for the swap, which leaves an empty list for the next tick.
            // Each run of the tick has its own entry: two successes and one failure make three
            // wakes, in the order they finished.
            const std::lock_guard lock(m_mutex);
            wakes = std::exchange(m_wakes, {});
        }
        for (const TarvikWakeEvent event : wakes) {
            // A stop drops the remaining wakes: they have already left m_wakes and are not written
            // to the file.
            if (stop.stop_requested())
                break;
            // While this is set, finished() notes no new wakes. Without it a woken run could wake
            // others, or itself, without end; with it a chain stops after one step.
            m_waking = true;
            const std::int64_t ran = m_runner->wake(event, stop);
            m_waking = false;
            schedulePrint(m_out,
                          "wake when " + std::string(described(event)) + " \u2014 ran " + std::to_string(ran) + "\n");
            save();
        }
    }

    // The schedules as they stand, the cloud's untouched, earliest made first.
    void save()
    {
        std::vector<TarvikAgentSchedule> all = m_scheduler->all();
        all.insert(all.end(), m_inCloud.begin(), m_inCloud.end());
        // A stable sort leaves schedules made at the same moment in their order here, this
        // machine's before the cloud's.
        std::stable_sort(all.begin(), all.end(), [](const TarvikAgentSchedule& a, const TarvikAgentSchedule& b) {
            return a.created < b.created;
        });
        // A failed save is reported and the session goes on, with the schedules still in memory
        // for the next save to try again.
        try {
            tarvik::writeAtomically(m_launch.file, tarvik::json::dump(tarvik::json::encode(all)) + "\n",
                                    {.permissions = std::filesystem::perms(0644)});
        } catch (const std::exception& error) {
            schedulePrint(m_out,
                          "The schedules could not be saved: " + tarvik::text::terminalText(error.what()) + "\n");
        }
    }

private:
    // Runs one schedule's mission and turns it into the runner's answer. Both ways out pass
    // through finished(), so a run that got no folder is reported and wakes others just like a
    // failed mission.
    TarvikScheduleRunner::Answer work(const TarvikAgentSchedule& schedule, std::stop_token stop)
    {
        const std::string agent = tarvik::text::terminalText(schedule.agentID);
        std::filesystem::path folder;
        if (m_launch.folder) {
            folder = *m_launch.folder;
        } else {
            auto made = TarvikMissionLaunch::privateFolder();
            if (const auto* refused = std::get_if<std::string>(&made))
                return finished(agent, TarvikScheduleRunner::Failure{*refused});
            folder = std::get<std::filesystem::path>(made);
        }
        // One formatter per run, held by a shared pointer so that copies of `print` go on using
        // the same one.
        const auto lines = std::make_shared<TarvikMissionLaunch::EventLines>();
        const auto print = [this, agent, lines](const TarvikRunEvent& event) {
            schedulePrint(m_out, agent + (*lines)(event));
        };
        // The schedule gives only its brief; contract, grant and budget are the same for every
        // schedule, and the model is the launch's.
        const TarvikRun run = TarvikMissionRunner{folder, m_token, print, std::nullopt}.run(
            schedule.brief, m_launch.model, TarvikMissionLaunch::contract(), TarvikMissionLaunch::grant(),
            TarvikBudget::mission(), stop);
        return finished(agent, Launch::answer(schedule, run, tarvik::SystemClock::shared().now()));
    }

    // Says what failed, and notes the wake a run started by a tick calls for.
    TarvikScheduleRunner::Answer finished(const std::string& agent, TarvikScheduleRunner::Answer answer)
    {
        // Null for a success, which prints nothing here and counts as a completed task below.
        const auto* failure = std::get_if<TarvikScheduleRunner::Failure>(&answer);
        if (failure)
            schedulePrint(m_out, agent + (m_waking ? " (woken)" : "") +
                                     " failed: " + tarvik::text::terminalText(failure->error) + "\n");
        if (!m_waking) {
            const std::lock_guard lock(m_mutex);
            m_wakes.push_back(failure ? TarvikWakeEvent::runFailed : TarvikWakeEvent::taskCompleted);
        }
        return answer;
    }

    const Launch m_launch;
    std::FILE* m_out;
    // Refers to the sign-in object that run() owns, so it must not be called after that object is
    // gone.
    std::function<std::optional<std::string>()> m_token;
    std::shared_ptr<TarvikScheduler> m_scheduler;
    // Never handed to the scheduler; save() merges them back into the file.
    std::vector<TarvikAgentSchedule> m_inCloud;
    std::mutex m_mutex;
    // Filled by finished() and emptied by afterTick(), both under m_mutex.
    std::vector<TarvikWakeEvent> m_wakes;
    // Ticks and the wakes after them run on one thread, one after another.
    std::atomic<bool> m_waking = false;
    // Last, so that it goes first: its loop calls on the rest.
    std::shared_ptr<TarvikScheduleRunner> m_runner;
};

// Waits for `finished` (when there is one) or `interrupt`, whichever comes first; true for the
// interrupt.
bool interrupted(int finished, int interrupt)
{
    // A negative descriptor is left out. The interrupt goes in last, so waits.back() is the
    // interrupt whenever there is one; if both are ready, the interrupt wins.
    std::vector<pollfd> waits;
    if (finished >= 0)
        waits.push_back({finished, POLLIN, 0});
    if (interrupt >= 0)
        waits.push_back({interrupt, POLLIN, 0});
    // A signal handled during the wait makes poll fail with EINTR; without the retry that would
    // look like an end to the wait.
    while (::poll(waits.data(), waits.size(), -1) < 0 && errno == EINTR) {}
    return interrupt >= 0 && (waits.back().revents & POLLIN);
}

} // namespace schedulelaunch

std::variant<TarvikScheduleLaunch, std::string> TarvikScheduleLaunch::from(const tarvik::LaunchArguments& arguments)
{
    const auto named = arguments.value("-schedules");
    if (!named || named->empty())
        return std::string("-schedules needs the schedules file after it, as in: -schedules schedules.json");
    // The path is made absolute now, so later saves reach the same file even if the working
    // directory changes. The file itself is not opened here.
    TarvikScheduleLaunch launch{std::filesystem::absolute(*named), std::nullopt,
                                arguments.value("-model").value_or("Claude Haiku 4.5"), arguments.has("-once")};
    if (arguments.has("-in")) {
        auto chosen = TarvikMissionLaunch::chosenFolder(arguments);
        if (auto* refused = std::get_if<std::string>(&chosen))
            return std::move(*refused);
        launch.folder = std::get<std::filesystem::path>(chosen);
    }
    return launch;
}

// A field that can't be read costs only a default, but an element that is no object refuses the
// whole file: skipping it would lose it at the next save. Exactly schedulesLimit entries are still
// accepted.
std::variant<TarvikScheduleLaunch::Document, std::string> TarvikScheduleLaunch::read(const std::filesystem::path& file,
                                                                                     tarvik::Date now)
{
    auto document = TarvikLaunchFile::read(file, fileLimit);
    if (auto* refused = std::get_if<std::string>(&document))
        return std::move(*refused);
    const auto& value = std::get<tarvik::json::Value>(document);
    if (!value.is_array())
        return file.string() + " does not hold a list of schedules: a schedules file is a JSON array of schedules.";
    if (value.size() > schedulesLimit)
        return file.string() + " holds " + std::to_string(value.size()) + " schedules, more than the " +
               std::to_string(schedulesLimit) + " it may hold.";
    Document read;
    // Counted from 1, so the first schedule in the list is called "schedule 1".
    std::size_t number = 0;
    for (const auto& element : value) {
        ++number;
        auto reading = TarvikAgentSchedule::read(element, now);
        if (!reading)
            return file.string() + ": schedule " + std::to_string(number) + " is not an object.";
        for (const auto& taken : reading->defaults)
            read.defaults.push_back("schedule " + std::to_string(number) + ": \"" + taken.key + "\" " +
                                    (taken.missing ? "missing" : "unreadable") + ", taken as " + taken.takenAs);
        read.schedules.push_back(std::move(reading->schedule));
    }
    return read;
}

// The checks go from worst to best known. A verified run that touched three files gives "Changed 3
// files", worth knowing; an unverified one that touched none still gives a finding, to act on.
TarvikScheduleRunner::Answer TarvikScheduleLaunch::answer(const TarvikAgentSchedule& schedule, const TarvikRun& run,
                                                          tarvik::Date now)
{
    using Runner = TarvikScheduleRunner;
    // One such event anywhere in the run is enough, whatever came after it.
    const bool modelFailed = std::any_of(run.events.begin(), run.events.end(), [](const TarvikRunRecord& record) {
        return record.event.caseName() == TarvikRunEvents::Failed::caseName;
    });
    // With no recorded reason, the state's raw name serves as the error text.
    if (run.runState == TarvikRunState::cancelled || modelFailed)
        return Runner::Failure{run.stoppedBecause.value_or(std::string(tarvik::rawName(run.runState)))};
    const bool passed = run.outcome() == TarvikVerificationStatus::verified;
    if (passed && run.touched.empty())
        return Runner::Success{};
    TarvikObservation finding{tarvik::Uuid::random(),
                              schedule.id,
                              schedule.agentID,
                              "Changed " + std::to_string(run.touched.size()) + " files",
                              "outcome: " + std::string(tarvik::rawName(run.outcome())),
                              TarvikSignificance::worthKnowing,
                              std::vector<std::string>(run.touched.begin(), run.touched.end()),
                              now};
    // Only the headline and significance are replaced; the outcome and the touched files stay in
    // the finding.
    if (!passed) {
        finding.headline = "The contract was not met.";
        finding.significance = TarvikSignificance::actOnIt;
    }
    return Runner::Success{std::move(finding)};
}

std::string TarvikScheduleLaunch::tickLine(const TarvikTick& tick)
{
    return "tick " + tarvik::DateFormat::pattern("HH:mm").string(tick.at) + " \u2014 due " +
           std::to_string(tick.considered) + ", ran " + std::to_string(tick.ran) + ", spoke " +
           std::to_string(tick.spoke) + ", failed " + std::to_string(tick.failed);
}

// Refusals come before the sign-in, so bad input never gets that far. Failed runs don't change the
// status: once the session has started, it is 0.
int TarvikScheduleLaunch::run(int interrupt, std::FILE* out) const
{
    // Built only to borrow the mission launch's own check of folder and model; it is never run.
    TarvikMissionLaunch mission{"", folder, model, ""};
    if (const auto refused = mission.refusal()) {
        schedulelaunch::schedulePrint(stderr, *refused);
        return refusedStatus;
    }
    auto document = read(file, tarvik::SystemClock::shared().now());
    if (const auto* refused = std::get_if<std::string>(&document)) {
        schedulelaunch::schedulePrint(stderr, *refused + "\n");
        return refusedStatus;
    }
    Document& schedules = std::get<Document>(document);
    for (const std::string& line : schedules.defaults)
        // Keys of the record and texts of ours alone: nothing of the file's values.
        schedulelaunch::schedulePrint(out, line + "\n");

    // Declared before the session and so destroyed after it, because the session's token function
    // holds a reference to `auth`.
    tarvik::MainQueue queue;
    TarvikOrbAuth auth(queue, std::make_shared<tarvik::http::CurlHttpClient>());
    auth.restore();
    if (auth.stage().kind != TarvikOrbAuth::Stage::Kind::signedIn) {
        schedulelaunch::schedulePrint(stderr, TarvikMissionLaunch::signInNeeded);
        return 1;
    }
    schedulelaunch::ScheduleSession session(*this, std::move(schedules.schedules), out,
                                            [&auth] { return auth.accessToken(std::stop_token()); });
    if (const std::size_t cloud = session.inCloud())
        schedulelaunch::schedulePrint(out, cloud == 1 ? "1 schedule runs in the cloud; nothing runs it here\n"
                                                      : std::to_string(cloud) +
                                                            " schedules run in the cloud; nothing runs them here\n");
    if (once) {
        // Lets the end of the task wake the same poll that watches for the interrupt: the task
        // writes a count of 1, which makes the descriptor readable.
        const int finished = ::eventfd(0, EFD_CLOEXEC);
        tarvik::Task tick([&](std::stop_token stop) {
            session.afterTick(session.runner().tick(stop), stop);
            const std::uint64_t one = 1;
            static_cast<void>(::write(finished, &one, sizeof one));
        });
        if (schedulelaunch::interrupted(finished, interrupt))
            tick.cancel();
        // Needed after a cancel too: the task still uses the session and writes to `finished`, so
        // the descriptor can be closed only once it has ended.
        tick.join();
        ::close(finished);
    } else {
        session.runner().start();
        schedulelaunch::interrupted(-1, interrupt);
        session.runner().stop();
        // Stopping only asks; this waits for the loop to end, so that no tick is still saving or
        // changing schedules during the save below.
        session.runner().waitForStoppedLoops();
    }
    session.save();
    return 0;
}
