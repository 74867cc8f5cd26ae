// Testing one arriving rule against 1,000 standing rules for contradictions, beside the floor of
// that work: lower-casing and splitting the same 1,001 texts once each.

#include "TarvikKit/Rules/RuleEngine.hpp"
#include "TarvikKit/Work/Words.hpp"
#include "TarvikPlatform/Text.hpp"

#include <benchmark/benchmark.h>

namespace {

std::vector<TarvikRule> standingRules()
{
    const char* shapes[] = {"Never use %s in the %s layer", "Prefer %s over %s for new code",
                            "Avoid global %s state in %s", "Keep the %s tests beside the %s sources",
                            "Do not log %s values from the %s service"};
    const char* words[] = {"tabs", "caching", "storage", "network", "résumé", "parser", "tokens", "indexes"};
    std::vector<TarvikRule> rules;
    for (int index = 0; index < 1000; ++index) {
        char text[160];
        std::snprintf(text, sizeof text, shapes[index % 5], words[index % 8], words[(index / 8) % 8]);
        rules.push_back({"rule-" + std::to_string(index), 1, "Rule " + std::to_string(index),
                         text + std::string(" number ") + std::to_string(index), TarvikRuleScope::everywhere(),
                         TarvikRuleOrigin::project, TarvikEnforcement::soft, "bench"});
    }
    return rules;
}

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
    const std::vector<TarvikRule> rules = standingRules();
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikRuleEngine::conflicts(arriving, rules));
}
BENCHMARK(BM_RuleConflictsAgainst1000)->Unit(benchmark::kMicrosecond);

void BM_LowercaseAndSplit1001Texts(benchmark::State& state)
{
    std::vector<TarvikRule> rules = standingRules();
    rules.push_back(arriving);
    for (auto _ : state)
        for (const TarvikRule& rule : rules)
            benchmark::DoNotOptimize(tarvik::letterAndDigitRuns(tarvik::text::lowercased(rule.text)));
}
BENCHMARK(BM_LowercaseAndSplit1001Texts)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
