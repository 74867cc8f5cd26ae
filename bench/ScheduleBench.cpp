// Testing one arriving rule against 1,000 standing rules for contradictions, beside the floor of
// that work: lower-casing and splitting the same 1,001 texts once each. And the scheduler's due
// schedules among 10,000, beside the same 10,000 next fires computed in a plain loop.

#include "TarvikKit/Brain/Words.hpp"
#include "TarvikKit/Rules/RuleEngine.hpp"
#include "TarvikKit/Schedule/NextFire.hpp"
#include "TarvikKit/Schedule/Scheduler.hpp"
#include "TarvikPlatform/Text.hpp"

#include <benchmark/benchmark.h>

namespace {

// Builds the same 1,000 rules on each call, so both rule benchmarks work on equal texts. Index 13
// takes shape 3 with words 5 and 1: "Keep the parser tests beside the caching sources number 13".
std::vector<TarvikRule> standingRules()
{
    // Each shape must hold exactly two %s, because snprintf below passes two strings whichever
    // shape is chosen.
    const char* shapes[] = {"Never use %s in the %s layer", "Prefer %s over %s for new code",
                            "Avoid global %s state in %s", "Keep the %s tests beside the %s sources",
                            "Do not log %s values from the %s service"};
    // "résumé" brings letters outside ASCII into the lower-casing and splitting.
    const char* words[] = {"tabs", "caching", "storage", "network", "résumé", "parser", "tokens", "indexes"};
    std::vector<TarvikRule> rules;
    for (int index = 0; index < 1000; ++index) {
        char text[160];
        std::snprintf(text, sizeof text, shapes[index % 5], words[index % 8], words[(index / 8) % 8]);
        // Shapes and word pairs repeat after 320 rules; the number at the end keeps every text
        // distinct.
        rules.push_back({"rule-" + std::to_string(index), 1, "Rule " + std::to_string(index),
                         text + std::string(" number ") + std::to_string(index), TarvikRuleScope::everywhere(),
                         TarvikRuleOrigin::project, TarvikEnforcement::soft, "bench"});
    }
    return rules;
}

// Shares words with many standing rules, and some say the opposite: rule 40 reads "Never use tabs
// in the parser layer number 40".
const TarvikRule arriving{"task",
                          1,
                          "the task",
                          "Use tabs for the parser tokens and keep caching on in the storage layer",
                          TarvikRuleScope::everywhere(),
                          TarvikRuleOrigin::task,
                          TarvikEnforcement::soft,
                          "the person"};

void BM_RuleConflictsAgainst1000(benchmark::State& state)
{
    // Built before the loop, so making the rules is not timed.
    const std::vector<TarvikRule> rules = standingRules();
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikRuleEngine::conflicts(arriving, rules));
}
BENCHMARK(BM_RuleConflictsAgainst1000)->Unit(benchmark::kMicrosecond);

void BM_LowercaseAndSplit1001Texts(benchmark::State& state)
{
    std::vector<TarvikRule> rules = standingRules();
    // Brings the count to 1,001, the same texts the conflict test is given.
    rules.push_back(arriving);
    for (auto _ : state)
        for (const TarvikRule& rule : rules)
            benchmark::DoNotOptimize(tarvik::letterAndDigitRuns(tarvik::text::lowercased(rule.text)));
}
BENCHMARK(BM_LowercaseAndSplit1001Texts)->Unit(benchmark::kMicrosecond);

// 2025-01-15 10:20:30 UTC.
constexpr tarvik::Date benchNow{758629230};

// Enabled schedules of every clock cadence, made over the past weeks, half of them run since.
std::vector<TarvikAgentSchedule> clockSchedules()
{
    std::vector<TarvikAgentSchedule> schedules;
    for (int index = 0; index < 10000; ++index) {
        const std::int64_t n = index;
        // All six are built on every pass and one is picked below. The Once times run from 10,000
        // seconds before benchNow to just under 10,000 after it, so some are past and some still
        // ahead. Monthly days reach 31, which some months lack.
        const TarvikCadence cadences[] = {
            {TarvikCadence::Once{benchNow.adding(static_cast<double>(n * 37 % 20000) - 10000)}},
            {TarvikCadence::EveryMinutes{1 + n % 120}},
            {TarvikCadence::Hourly{n % 60}},
            {TarvikCadence::Daily{n % 24, n % 60}},
            {TarvikCadence::Weekly{1 + n % 7, n % 24, n % 60}},
            {TarvikCadence::Monthly{1 + n % 31, n % 24, n % 60}},
        };
        const tarvik::Date created = benchNow.adding(-86400.0 * static_cast<double>(1 + n % 40));
        std::optional<tarvik::Date> lastRun;
        // Odd indexes are also the odd cadence slots, so only EveryMinutes, Daily and Monthly
        // schedules carry a last run; the others count from their creation.
        if (index % 2)
            lastRun = benchNow.adding(-60.0 * static_cast<double>(n % 5000));
        schedules.push_back({tarvik::Uuid::random(), "agent-" + std::to_string(index), "Look around",
                             cadences[index % 6], true, false, TarvikSignificance::worthKnowing, lastRun, std::nullopt,
                             0, created});
    }
    return schedules;
}

tarvik::Calendar benchCalendar()
{
    // A zone with daylight saving; value() throws if the calendar can't be made.
    return tarvik::Calendar::gregorian("Europe/Berlin").value();
}

void BM_SchedulerDueOf10000(benchmark::State& state)
{
    // The clock is held at benchNow, so what is due doesn't drift while the benchmark runs.
    TarvikScheduler scheduler([] { return benchNow; }, benchCalendar());
    for (TarvikAgentSchedule& schedule : clockSchedules())
        scheduler.add(std::move(schedule));
    for (auto _ : state)
        benchmark::DoNotOptimize(scheduler.due());
}
// Wall time: the scheduler works on its own thread.
BENCHMARK(BM_SchedulerDueOf10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NextFireOf10000(benchmark::State& state)
{
    // The same schedules the scheduler is given, apart from their random ids.
    const std::vector<TarvikAgentSchedule> schedules = clockSchedules();
    const tarvik::Calendar calendar = benchCalendar();
    for (auto _ : state)
        for (const TarvikAgentSchedule& schedule : schedules)
            benchmark::DoNotOptimize(
                TarvikNextFire::after(schedule.lastRun.value_or(schedule.created), schedule.cadence, calendar));
    // Inverting the rate gives seconds per next fire: 5 iterations in 0.1 seconds are 50,000
    // fires, so 2 microseconds each.
    state.counters["perNextFire"] = benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time here too, so the two results can be compared directly.
BENCHMARK(BM_NextFireOf10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
