// The derived views of the project brain against the plainest way to compute what they rest on,
// on the brains of the sample trees: (b) this project's sources three times over, 4,000 files
// read, and (c) the installed JavaScript packages.
#include "BrainTrees.hpp"
#include "TarvikKit/SystemModel/UniverseComparison.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikUI/AppDocument/AppDocument.hpp"
#include "TarvikUI/Brain/BrainBuilder.hpp"

#include <benchmark/benchmark.h>

#include <deque>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The brain of the tree the benchmark's argument names (3: tree (b), 0: tree (c)), built once.
const TarvikBrain* brainFor(benchmark::State& state)
{
    static std::map<int, TarvikBrain> brains;
    const auto copies = static_cast<int>(state.range(0));
    if (const auto found = brains.find(copies); found != brains.end())
        return &found->second;
    const auto root = tarvik::bench::treeFor(state);
    if (!root)
        return nullptr;
    const TarvikAppDocument document = TarvikMacModel::sourceDocument(*root);
    const auto made = brains.emplace(copies,
                                     TarvikBrainBuilder::brain(document, tarvik::Uuid::random(), "", "working copy"));
    return &made.first->second;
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

} // namespace

BENCHMARK(universeScore)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(impactWalksIndexedOnce)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
