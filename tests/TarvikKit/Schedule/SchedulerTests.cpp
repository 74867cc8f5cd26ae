/*
 * Tests the scheduler, which holds schedules and says what is due, and the runner, which runs the
 * due ones and records how they went. Time comes from a manual clock that moves only when a test
 * moves it, so due times can be checked to the second. The work comes from ScriptedWork, which can
 * fail, find something or hold a run open until released. Most runner tests call tick or wake
 * directly, and the last one starts the loop on its own. The fixtures hand out callbacks that
 * point back into themselves, so they must outlive the runners they make.
 */
#include "TarvikKit/Schedule/ScheduleRunner.hpp"
#include "TarvikKit/Schedule/Scheduler.hpp"

#include "../KitTesting.hpp"

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace schedulertests {

using Cadence = TarvikCadence;
using Outcome = TarvikScheduledOutcome;
using Runner = TarvikScheduleRunner;
using tarvik::Date;

// 2025-01-15 10:20:30 UTC, a Wednesday.
constexpr Date start{758629230};

// The agent's name is built from the id, as in "agent-3", and is the key by which ScriptedWork is
// told what to answer. By default the schedule belongs to this machine, is enabled and has never
// run.
TarvikAgentSchedule scheduleOf(int id, Cadence cadence, Date created = start, bool inCloud = false)
{
    return {kit::uuid(id), "agent-" + std::to_string(id),    "brief",      cadence,      true,
            inCloud,       TarvikSignificance::worthKnowing, std::nullopt, std::nullopt, 0,
            created};
}

// The finding's own id is offset by 100 to keep it apart from the small schedule ids the tests
// use.
TarvikObservation findingOf(int schedule, TarvikSignificance significance)
{
    return {kit::uuid(100 + schedule), kit::uuid(schedule), "agent", "Found", "detail", significance, {"a"}, start};
}

// The time callback holds a pointer to this fixture, so a copied or moved fixture would leave the
// scheduler reading the clock of the old one.
struct SchedulerFixture {
    tarvik::ManualClock clock{start};
    std::shared_ptr<TarvikScheduler> scheduler = std::make_shared<TarvikScheduler>(
        [this] { return clock.now(); }, tarvik::Calendar::gregorian("UTC").value());
};

TEST(Scheduler, DueIsMeasuredFromTheLastRunAndOnlyForEnabledClockSchedules)
{
    SchedulerFixture fixture;
    TarvikScheduler& scheduler = *fixture.scheduler;
    // Made 600 seconds ago with a ten-minute cadence, it falls due exactly at start. The next one,
    // made 599 seconds ago, has one second to go.
    scheduler.add(scheduleOf(1, {Cadence::EveryMinutes{10}}, start.adding(-600)));
    scheduler.add(scheduleOf(2, {Cadence::EveryMinutes{10}}, start.adding(-599)));
    auto disabled = scheduleOf(3, {Cadence::EveryMinutes{1}}, start.adding(-3600));
    disabled.isEnabled = false;
    scheduler.add(disabled);
    scheduler.add(scheduleOf(4, {Cadence::OnEvent{TarvikWakeEvent::taskCompleted}}, start.adding(-3000)));
    // Ran before it was made: due counts from the run, the next fire from the creation.
    auto early = scheduleOf(5, {Cadence::EveryMinutes{10}}, start.adding(-60));
    // Counted from the run it was due at -700 + 600, 100 seconds ago. Counted from its creation
    // the next fire is -60 + 600, 540 seconds ahead.
    early.lastRun = start.adding(-700);
    scheduler.add(early);

    std::vector<tarvik::Uuid> due;
    for (const auto& schedule : scheduler.due())
        due.push_back(schedule.id);
    // Schedule 5 fell due earlier, yet schedule 1 comes first because it was made earlier.
    EXPECT_EQ(due, (std::vector{kit::uuid(1), kit::uuid(5)})) << "due at the instant, a moment later not";
    EXPECT_EQ(scheduler.nextFire(kit::uuid(5)), start.adding(540));
    // No next fire for a disabled schedule, one that waits for an event, or an id that is not
    // held.
    EXPECT_FALSE(scheduler.nextFire(kit::uuid(3)));
    EXPECT_FALSE(scheduler.nextFire(kit::uuid(4)));
    EXPECT_FALSE(scheduler.nextFire(kit::uuid(99)));
    EXPECT_EQ(scheduler.waiting(TarvikWakeEvent::taskCompleted).size(), 1u);
    EXPECT_TRUE(scheduler.waiting(TarvikWakeEvent::runFailed).empty());

    // A disabled schedule's run is recorded all the same; an id not held adds nothing.
    EXPECT_EQ(scheduler.record(kit::uuid(3), std::nullopt, std::nullopt), Outcome{Outcome::Quiet{}});
    EXPECT_EQ(scheduler.schedule(kit::uuid(3))->lastRun, start);
    // Enabling an unknown id must not create an entry, so the count stays at five.
    scheduler.setEnabled(kit::uuid(99), true);
    EXPECT_EQ(scheduler.all().size(), 5u);
    // Added third but made earliest, an hour before start, so it leads the list.
    EXPECT_EQ(scheduler.all().front().id, kit::uuid(3));
}

TEST(Scheduler, RecordsRunsWithTheirQuietCountsAndFindings)
{
    SchedulerFixture fixture;
    TarvikScheduler& scheduler = *fixture.scheduler;
    scheduler.add(scheduleOf(1, {Cadence::Hourly{0}}));
    const tarvik::Uuid id = kit::uuid(1);

    // Neither a finding nor an error makes a quiet run, and each adds one to the count.
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(scheduler.record(id, std::nullopt, std::nullopt), Outcome{Outcome::Quiet{}});
    EXPECT_EQ(scheduler.schedule(id)->quietRuns, 3);
    // A failure wins over a finding, keeps no finding and leaves the count.
    fixture.clock.advance(5);
    EXPECT_EQ(scheduler.record(id, findingOf(1, TarvikSignificance::actOnIt), "broke"),
              Outcome{Outcome::Failed{"broke"}});
    EXPECT_EQ(scheduler.schedule(id)->quietRuns, 3);
    // The failure still moves the last run on, so the schedule is not due again straight away.
    EXPECT_EQ(scheduler.schedule(id)->lastRun, start.adding(5));
    EXPECT_TRUE(scheduler.recentFindings(10).empty());
    // Below the bar still counts as a finding.
    const auto below = findingOf(1, TarvikSignificance::anything);
    EXPECT_EQ(scheduler.record(id, below, std::nullopt), Outcome{Outcome::BelowBar{below}});
    // A finding sets the quiet count back to zero even when it is too minor to be told.
    EXPECT_EQ(scheduler.schedule(id)->quietRuns, 0);
    EXPECT_EQ(scheduler.schedule(id)->lastFinding, start.adding(5));
    // Recorded under schedule 1 but naming schedule 2, which lets the lookup by schedule be told
    // apart from the id it was recorded under.
    auto atBar = findingOf(2, TarvikSignificance::worthKnowing);
    atBar.at = start.adding(60);
    EXPECT_EQ(scheduler.record(id, atBar, std::nullopt), Outcome{Outcome::Found{atBar}});
    // The finding is dropped along with the unknown id; the list below still holds only two.
    EXPECT_EQ(scheduler.record(kit::uuid(9), atBar, std::nullopt), Outcome{Outcome::Failed{"no such schedule"}});

    // Newest first, and the limit cuts from the old end. A limit of zero or less gives an empty
    // list.
    EXPECT_EQ(scheduler.recentFindings(10), (std::vector{atBar, below}));
    EXPECT_EQ(scheduler.recentFindings(1), (std::vector{atBar}));
    EXPECT_TRUE(scheduler.recentFindings(0).empty());
    EXPECT_TRUE(scheduler.recentFindings(-1).empty());
    // Removing the schedule leaves its findings in place. Only the first is listed for it, since
    // the other names schedule 2.
    scheduler.remove(id);
    EXPECT_EQ(scheduler.findings(id), (std::vector{below})) << "findings are kept by the schedule they name";

    // Adding under a held id replaces the record whole.
    scheduler.add(scheduleOf(1, {Cadence::Hourly{0}}));
    // The new record starts from nothing: no count, last run or other history is carried over from
    // the old one.
    EXPECT_EQ(scheduler.schedule(id)->quietRuns, 0);
    EXPECT_FALSE(scheduler.schedule(id)->lastRun);
}

TEST(Scheduler, NeedsReassuranceAfterEnoughQuietRuns)
{
    SchedulerFixture fixture;
    TarvikScheduler& scheduler = *fixture.scheduler;
    // One below and one at the default limit of 30. The ids double as the counts.
    for (const std::int64_t quiet : {29, 30}) {
        auto schedule = scheduleOf(static_cast<int>(quiet), {Cadence::Hourly{0}});
        schedule.quietRuns = quiet;
        scheduler.add(schedule);
    }
    EXPECT_FALSE(scheduler.needsReassurance(kit::uuid(29)));
    EXPECT_TRUE(scheduler.needsReassurance(kit::uuid(30)));
    // A disabled schedule is expected to be silent, so its count no longer matters.
    scheduler.setEnabled(kit::uuid(30), false);
    EXPECT_FALSE(scheduler.needsReassurance(kit::uuid(30)));
    // Reaching the limit is enough: 29 quiet runs meet a limit of 29 but not one of 30. Zero and
    // negative settings are accepted, and 29 runs are still enough under them.
    const struct {
        std::int64_t asked;
        bool twentyNineNeeds;
    } settings[] = {{0, true}, {-3, true}, {29, true}, {30, false}};
    for (const auto& setting : settings) {
        scheduler.setReassureAfter(setting.asked);
        EXPECT_EQ(scheduler.needsReassurance(kit::uuid(29)), setting.twentyNineNeeds) << setting.asked;
    }
}

// A work function the test scripts: what each schedule answers, and for which ones it waits until
// released.
class ScriptedWork {
public:
    // The returned function points to this object, which must outlive the runner. It ignores the
    // stop token, so stopping a loop does not end a held run; only release does.
    Runner::Work function()
    {
        return [this](const TarvikAgentSchedule& schedule, std::stop_token) -> Runner::Answer {
            std::unique_lock lock(m_mutex);
            // Noted before any waiting, so waitForRuns can see a run that is being held.
            m_ran.push_back(schedule.agentID);
            m_changed.notify_all();
            // Waiting gives up the mutex, which lets other runs start and lets release get in. An
            // agent that is not held passes straight through.
            m_changed.wait(lock, [&] { return !m_held.contains(schedule.agentID); });
            // A scripted failure wins over a scripted finding for the same agent.
            if (const auto failure = m_failures.find(schedule.agentID); failure != m_failures.end())
                return Runner::Failure{failure->second};
            if (const auto finding = m_findings.find(schedule.agentID); finding != m_findings.end())
                return Runner::Success{finding->second};
            return Runner::Success{};
        };
    }
    // The answers are written without the mutex, so they have to be set before any run that could
    // read them starts.
    void fail(const std::string& agent, const std::string& error) { m_failures[agent] = error; }
    void find(const std::string& agent, TarvikObservation finding) { m_findings[agent] = std::move(finding); }
    void hold(const std::string& agent)
    {
        std::lock_guard lock(m_mutex);
        m_held.insert(agent);
    }
    void release(const std::string& agent)
    {
        std::lock_guard lock(m_mutex);
        m_held.erase(agent);
        // One condition variable serves both held runs and waitForRuns, so all waiters are woken
        // and each checks its own condition.
        m_changed.notify_all();
    }
    // Waits until `count` runs have started, or the wide limit has passed.
    bool waitForRuns(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(m_mutex);
        // The count covers all runs since the object was made, not those since the call. False
        // means the time ran out first.
        return m_changed.wait_for(lock, limit, [&] { return m_ran.size() >= count; });
    }
    std::vector<std::string> ran()
    {
        std::lock_guard lock(m_mutex);
        return m_ran;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_ran;
    std::set<std::string> m_held;
    std::map<std::string, std::string> m_failures;
    std::map<std::string, TarvikObservation> m_findings;
};

struct RunnerFixture : SchedulerFixture {
    ScriptedWork work;
    std::shared_ptr<Runner> runner(Runner::Settings settings = Runner::Settings::standard())
    {
        // Set to zero whatever was passed in; tests with this runner call tick and wake
        // themselves.
        settings.tickSeconds = 0;
        return Runner::make(
            scheduler, TarvikRunPlace::thisMachine, settings, [this] { return clock.now(); }, work.function());
    }
    // Due now: every minute, made two minutes ago, the lower ids made earlier.
    void addDue(int id, bool inCloud = false)
    {
        // Each id shifts the creation by a millisecond, which fixes the order: 1 is made at
        // -119.999 and 2 at -119.998, so 1 runs first.
        scheduler->add(scheduleOf(id, {Cadence::EveryMinutes{1}}, start.adding(-120 + id * 0.001), inCloud));
    }
};

TEST(ScheduleRunner, ATickRunsTheEarliestDueOfItsPlaceUpToTheLimit)
{
    RunnerFixture fixture;
    for (int id = 1; id <= 5; ++id)
        fixture.addDue(id);
    // Belongs to the cloud, so this runner leaves it out even of the number considered.
    fixture.addDue(6, true);
    fixture.work.find("agent-2", findingOf(2, TarvikSignificance::actOnIt));
    fixture.work.fail("agent-1", "no model");
    const auto runner = fixture.runner();

    const TarvikTick first = runner->tick();
    // Five of its own place are due and the limit lets two run, of which one failed and one found
    // something.
    EXPECT_EQ(first, (TarvikTick{start, TarvikRunPlace::thisMachine, 5, 2, 1, 1}));
    EXPECT_EQ(fixture.work.ran(), (std::vector<std::string>{"agent-1", "agent-2"}));
    EXPECT_EQ(fixture.scheduler->schedule(kit::uuid(1))->lastRun, start) << "a failed tick run is recorded";
    const TarvikTick second = runner->tick();
    // The failed schedule is not tried again at once. Its run was recorded at start, so it falls
    // due a minute later, and the clock has not moved.
    EXPECT_EQ(second.considered, 3);
    EXPECT_EQ(fixture.work.ran(), (std::vector<std::string>{"agent-1", "agent-2", "agent-3", "agent-4"}));
    EXPECT_EQ(runner->recentTicks(), (std::vector{second, first}));

    // Runs the last of the five, which leaves the next tick with nothing to do.
    runner->tick();
    const TarvikTick idle = runner->tick();
    EXPECT_EQ(idle, (TarvikTick{start, TarvikRunPlace::thisMachine, 0, 0, 0, 0}));
    EXPECT_TRUE(idle.isQuiet());
    EXPECT_EQ(runner->recentTicks().size(), 3u) << "a tick that ran nothing is not kept";
    EXPECT_EQ(fixture.work.ran().size(), 5u) << "the cloud's schedule is never run here";

    // The oldest kept tick that spoke.
    EXPECT_EQ(runner->summary().lastSpoke, start);
}

TEST(ScheduleRunner, ATickDrawnUpWhileARunIsInProgressStartsOnlyWhatTheLimitLeaves)
{
    RunnerFixture fixture;
    for (int id = 1; id <= 3; ++id)
        fixture.addDue(id);
    // Holds the first tick inside its first run, with agent-2 already on its list and not yet
    // started.
    fixture.work.hold("agent-1");
    const auto runner = fixture.runner();
    // The async policy is needed: a deferred call would not begin until get, and the wait below
    // would time out.
    auto first = std::async(std::launch::async, [&] { return runner->tick(); });
    ASSERT_TRUE(fixture.work.waitForRuns(1));
    EXPECT_EQ(runner->summary().runningNow, 1);

    const TarvikTick interleaved = runner->tick();
    // Agent-1 still counts as due, since a run is recorded only when it ends. It takes one of the
    // two places, so a single one is left; agent-1 is skipped and agent-2 runs.
    EXPECT_EQ(interleaved.considered, 3);
    EXPECT_EQ(interleaved.ran, 1);
    // A wake skips what is running, too.
    fixture.scheduler->add(scheduleOf(7, {Cadence::OnEvent{TarvikWakeEvent::taskCompleted}}));
    EXPECT_EQ(runner->wake(TarvikWakeEvent::taskCompleted), 1);

    // The running set is read once, as a list is drawn up: the first tick had drawn agent-2 before
    // the interleaved tick started it, and runs it in its turn.
    fixture.work.release("agent-1");
    // The held agent-1 and then agent-2, which makes agent-2 appear twice in the order below.
    // Agent-3 never got a place.
    EXPECT_EQ(first.get().ran, 2);
    EXPECT_EQ(fixture.work.ran(), (std::vector<std::string>{"agent-1", "agent-2", "agent-7", "agent-2"}));
}

TEST(ScheduleRunner, AWakeRunsEveryWaitingScheduleAndRecordsOnlySuccesses)
{
    RunnerFixture fixture;
    // Schedule 2 is in the cloud, and the creation times rise with the id.
    for (int id = 1; id <= 3; ++id) {
        fixture.scheduler->add(
            scheduleOf(id, {Cadence::OnEvent{TarvikWakeEvent::runFailed}}, start.adding(id), id == 2));
    }
    fixture.scheduler->add(scheduleOf(4, {Cadence::OnEvent{TarvikWakeEvent::taskCompleted}}));
    fixture.work.fail("agent-3", "no model");
    // A limit of zero would keep a tick from running anything, so the runs below show that a wake
    // does not ask it.
    const auto runner = fixture.runner({.tickSeconds = 0, .concurrent = 0, .history = 200});

    // The failed run is counted among the three as well.
    EXPECT_EQ(runner->wake(TarvikWakeEvent::runFailed), 3) << "either place, whatever the limit";
    EXPECT_EQ(fixture.scheduler->schedule(kit::uuid(1))->lastRun, start);
    EXPECT_EQ(fixture.scheduler->schedule(kit::uuid(1))->quietRuns, 1);
    // Compared as a whole with a newly made schedule, so even the last run must still be empty,
    // unlike after a failed tick.
    EXPECT_EQ(fixture.scheduler->schedule(kit::uuid(3)),
              scheduleOf(3, {Cadence::OnEvent{TarvikWakeEvent::runFailed}}, start.adding(3)))
        << "a failed wake run changes nothing";
    // Only ticks enter the history; a wake leaves no entry.
    EXPECT_TRUE(runner->recentTicks().empty());
}

TEST(ScheduleRunner, KeepsTheNewestTicksUpToItsHistory)
{
    RunnerFixture fixture;
    fixture.addDue(1);
    const auto runner = fixture.runner();
    // One more than the history holds. Moving on by a minute makes the every-minute schedule due
    // again, so each tick runs something and is kept.
    for (int tick = 0; tick < 201; ++tick) {
        fixture.clock.advance(60);
        ASSERT_EQ(runner->tick().ran, 1);
    }
    const auto kept = runner->recentTicks();
    ASSERT_EQ(kept.size(), 200u);
    // Newest first: the last tick was at 201 minutes, and the oldest one kept is the second, at 2
    // minutes.
    EXPECT_EQ(kept.front().at, start.adding(201 * 60));
    EXPECT_EQ(kept.back().at, start.adding(2 * 60)) << "the first tick is the one dropped";
}

TEST(ScheduleRunner, SummaryNamesTheEarliestNextFireAndTheOldestTickThatSpoke)
{
    RunnerFixture fixture;
    const auto runner = fixture.runner();
    // With no schedules and no ticks, the summary equals a default-made one.
    EXPECT_EQ(runner->summary(), Runner::Summary{});
    // Added before schedule 1 but made a second later, so the tie at 10:45 cannot be settled by
    // the order of adding.
    fixture.scheduler->add(scheduleOf(2, {Cadence::Hourly{45}}, start.adding(1)));
    fixture.scheduler->add(scheduleOf(1, {Cadence::Hourly{45}}, start));
    fixture.scheduler->add(scheduleOf(3, {Cadence::OnEvent{TarvikWakeEvent::runFailed}}));
    auto off = scheduleOf(4, {Cadence::EveryMinutes{1}});
    off.isEnabled = false;
    fixture.scheduler->add(off);
    const auto summary = runner->summary();
    // Two on the clock and one waiting for an event. The disabled one does not count, nor does its
    // earlier time become the next fire.
    EXPECT_EQ(summary.active, 3);
    EXPECT_EQ(summary.nextAgent, "agent-1") << "equal times: the earlier made";
    // Start is 10:20:30. Taking off 30 seconds and adding 25 minutes gives 10:45:00.
    EXPECT_EQ(summary.nextAt, Date{start.sinceReferenceDate - 30 + 25 * 60});

    // Made before the others, so it runs first in both ticks below and has its finding each time.
    fixture.scheduler->add(scheduleOf(5, {Cadence::EveryMinutes{1}}, start.adding(-120)));
    fixture.work.find("agent-5", findingOf(5, TarvikSignificance::actOnIt));
    fixture.clock.set(start.adding(3600));
    runner->tick();
    fixture.clock.advance(3600);
    runner->tick();
    EXPECT_EQ(runner->recentTicks().size(), 2u);
    // Both ticks spoke, and the summary names the older one, at 3600, not the one at 7200.
    EXPECT_EQ(runner->summary().lastSpoke, start.adding(3600));
}

TEST(ScheduleRunner, StartsOneLoopAndAStoppedLoopNeverTicksAgain)
{
    RunnerFixture fixture;
    fixture.addDue(1);
    fixture.work.hold("agent-1");
    // Ticks finished, so the test can wait for the new loop's first tick rather than race it.
    std::mutex tickMutex;
    std::condition_variable tickDone;
    // Guarded by tickMutex, since the loop counts while the test waits.
    int ticksDone = 0;
    // The hour-long pause cannot pass during the test, so any tick beyond a loop's first would
    // mean that the pause was skipped.
    auto runner = Runner::make(
        fixture.scheduler, TarvikRunPlace::thisMachine, {.tickSeconds = 3600, .concurrent = 2, .history = 200},
        [&fixture] { return fixture.clock.now(); }, fixture.work.function(),
        [&](const TarvikTick&, std::stop_token) {
            {
                // Changing the count under the mutex keeps the waiting test from missing the
                // signal between checking the count and going to sleep.
                const std::lock_guard lock(tickMutex);
                ++ticksDone;
            }
            tickDone.notify_all();
        });
    EXPECT_FALSE(runner->isRunning());
    runner->start();
    // A second start while running must change nothing.
    runner->start();
    // With a pause of an hour, a run this soon shows that a loop ticks first and pauses
    // afterwards.
    ASSERT_TRUE(fixture.work.waitForRuns(1));
    EXPECT_TRUE(runner->isRunning());

    // Stopped and started again while the first loop's tick waits on its run: the new loop ticks
    // at once (skipping the running schedule) and pauses; the old one ends after its tick.
    runner->stop();
    // False at once, although the old loop is still inside its tick.
    EXPECT_FALSE(runner->isRunning());
    runner->start();
    EXPECT_TRUE(runner->isRunning());
    {
        std::unique_lock lock(tickMutex);
        // The old loop's tick is still held, so the one tick that has finished must belong to the
        // new loop.
        ASSERT_TRUE(tickDone.wait_for(lock, std::chrono::seconds(60), [&] { return ticksDone == 1; }))
            << "the new loop did not tick at once";
    }
    fixture.clock.advance(120);
    fixture.work.release("agent-1");
    // Expected to time out: the count stays at one, because neither the released loop nor the new
    // one starts another run.
    EXPECT_FALSE(fixture.work.waitForRuns(2, std::chrono::seconds(1))) << "a second tick came without a pause";
    // Stopping comes before the wait below, which is for loops that have been told to stop.
    runner->stop();
    // The loops end before what they tick with goes.
    runner->waitForStoppedLoops();
    runner.reset();
    // Two loops and two ticks, yet one run: the new loop passed over the schedule that was already
    // running.
    EXPECT_EQ(fixture.work.ran(), (std::vector<std::string>{"agent-1"}));
}

} // namespace schedulertests
