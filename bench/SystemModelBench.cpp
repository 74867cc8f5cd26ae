// The derived views of the project brain against the plainest way to compute what they rest on,
// on the brains of the sample trees: (b) this project's sources three times over, 4,000 files
// read, and (c) the installed JavaScript packages.
#include "TarvikKit/SystemModel/Findings.hpp"
#include "TarvikKit/SystemModel/Health.hpp"
#include "TarvikKit/SystemModel/IntegrityEngine.hpp"
#include "TarvikKit/SystemModel/LivingModel.hpp"
#include "TarvikKit/SystemModel/UniverseComparison.hpp"
#include "TarvikKit/SystemModel/World.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"
#include "TreeBrain.hpp"

#include <benchmark/benchmark.h>

#include <deque>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A tree's brain with the facts a person would state (principles on every keyword, rules with and
// without checks, a decision), and the view of its files.
struct CheckedBrain {
    TarvikBrain brain;
    TarvikFileView files;
};

// The brain of the tree the benchmark's argument names (3: tree (b), 0: tree (c)), built once.
const CheckedBrain* checkedBrainFor(benchmark::State& state)
{
    static std::map<int, CheckedBrain> made;
    const auto copies = static_cast<int>(state.range(0));
    if (const auto found = made.find(copies); found != made.end())
        return &found->second;
    auto built = tarvik::bench::treeBrain(state);
    if (!built)
        return nullptr;
    auto& [brain, hashes] = *built;
    brain.dna.rules = {"Stay private and minimal", "Keep it simple and fast", "Work offline, local first",
                       "Free to read"};
    brain.intent.nonGoals = {"a public marketplace", "cloud sync"};
    brain.constraints = {{.id = "c1", .statement = "Never log a token"},
                         {.id = "c2",
                          .statement = "No network in tests",
                          .check = TarvikConstraintCheck{TarvikConstraintCheck::Kind::forbidDependency, "http"}}};
    brain.decisions = {{.id = "d1", .title = "Keep a batch queue for sync", .why = "simpler"}};
    return &made.emplace(copies, CheckedBrain{std::move(brain), TarvikFileView::known(std::move(hashes))})
                .first->second;
}

const TarvikBrain* brainFor(benchmark::State& state)
{
    const CheckedBrain* checked = checkedBrainFor(state);
    return checked ? &checked->brain : nullptr;
}

void countBrain(benchmark::State& state, const TarvikBrain& brain)
{
    state.counters["components"] = static_cast<double>(brain.components.size());
    state.counters["edges"] = static_cast<double>(brain.edges.size());
}

// Scoring one universe: seven axes, of which the blast radius walks back from every component.
void universeScore(benchmark::State& state)
{
    const TarvikBrain* brain = brainFor(state);
    if (!brain)
        return;
    const TarvikUniverse universe{"u", "Sample", "", *brain, std::nullopt, {}, {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikUniverseComparison::score(universe));
    countBrain(state, *brain);
}

// The walks the blast radius stands for, each a breadth-first walk over a map of dependents by id
// built once, counting what it reaches.
void impactWalksIndexedOnce(benchmark::State& state)
{
    const TarvikBrain* brain = brainFor(state);
    if (!brain)
        return;
    for (auto _ : state) {
        std::unordered_map<std::string_view, std::vector<std::string_view>> dependents;
        for (const TarvikEdge& edge : brain->edges)
            if (edge.from != edge.to)
                dependents[edge.to].push_back(edge.from);
        std::size_t sum = 0;
        for (const TarvikComponent& component : brain->components) {
            std::unordered_set<std::string_view> reached{component.id};
            std::deque<std::string_view> queue{component.id};
            while (!queue.empty()) {
                const std::string_view next = queue.front();
                queue.pop_front();
                if (const auto found = dependents.find(next); found != dependents.end())
                    for (const std::string_view dependent : found->second)
                        if (reached.insert(dependent).second)
                            queue.push_back(dependent);
            }
            sum += reached.size();
        }
        benchmark::DoNotOptimize(sum);
    }
    countBrain(state, *brain);
}

// The living parts of every component, to set beside the world's regions with their facts.
void livingDrift(benchmark::State& state)
{
    const TarvikBrain* brain = brainFor(state);
    if (!brain)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikLivingModel::drift(*brain, {}));
    countBrain(state, *brain);
}

void worldRegionsWithFacts(benchmark::State& state)
{
    const TarvikBrain* brain = brainFor(state);
    if (!brain)
        return;
    for (auto _ : state)
        for (const TarvikWorldGroup& group : TarvikWorld::groups(*brain))
            benchmark::DoNotOptimize(TarvikWorld::facts(group, *brain));
    countBrain(state, *brain);
}

void componentStates(benchmark::State& state)
{
    const CheckedBrain* checked = checkedBrainFor(state);
    if (!checked)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(checked->brain.states(checked->files));
    countBrain(state, checked->brain);
}

// The control centre's three readings; the states are their input, as its owner holds them.
void watchHealthAndIntegrity(benchmark::State& state)
{
    const CheckedBrain* checked = checkedBrainFor(state);
    if (!checked)
        return;
    const auto states = checked->brain.states(checked->files);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TarvikAutopilot::watch(checked->brain, &checked->brain, states, {}));
        benchmark::DoNotOptimize(TarvikHealthReader::read(checked->brain, states, {}, 0));
        benchmark::DoNotOptimize(TarvikIntegrityEngine::read(checked->brain));
    }
    countBrain(state, checked->brain);
}

} // namespace

// 3: tree (b), 4,000 components; 0: tree (c).
BENCHMARK(universeScore)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(impactWalksIndexedOnce)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(livingDrift)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(worldRegionsWithFacts)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(componentStates)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(watchHealthAndIntegrity)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
