// The world screen over the brain of tree (b), this project's sources three times over (4,000
// components): its map and time panes evaluated again after the first, as when the owner builds the
// screen anew with the same brain and snapshots (shared, as the window hands them), with the frame
// that follows. Target: 16 ms. The
// other panes are measured on their own by the world panes benchmark.
#include "GuiBenchMain.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"
#include "TarvikUI/WorldScreen/WorldScreen.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TreeBrain.hpp"

#include <QImage>

using namespace tarvik::views;
using Pane = TarvikWorldScreen::Pane;

namespace {

// The brain of the tree the argument names, built once, and two snapshots of it.
struct BenchWorld {
    TarvikWorldScreen::SharedBrain brain;
    TarvikWorldScreen::SharedSnapshots snapshots;
};

const BenchWorld* benchWorld(benchmark::State& state)
{
    static std::map<int, BenchWorld> made;
    const auto copies = static_cast<int>(state.range(0));
    if (const auto found = made.find(copies); found != made.end())
        return &found->second;
    auto built = tarvik::bench::treeBrain(state);
    if (!built)
        return nullptr;
    TarvikBrain& brain = built->brain;
    TarvikBrain earlier = brain;
    earlier.components.resize(earlier.components.size() / 2);
    std::vector<TarvikSnapshot> snapshots{{tarvik::Uuid::random(), tarvik::Date{100}, "Opened", earlier, {}},
                                          {tarvik::Uuid::random(), tarvik::Date{200}, "Rebuilt", brain, {}}};
    return &made.emplace(copies, BenchWorld{std::make_shared<const TarvikBrain>(std::move(brain)),
                                            std::make_shared<const std::vector<TarvikSnapshot>>(std::move(snapshots))})
                .first->second;
}

// The owner: builds the screen again whenever `rebuilds` changes, as the window does when any field
// it reads changes.
struct BenchOwner {
    const BenchWorld* world;
    Pane opening;
    Tracked<int>* rebuilds;
    View body() const
    {
        (void)rebuilds->get();
        return View(TarvikWorldScreen(world->brain, opening, world->snapshots, {}, std::nullopt));
    }
};

void paneEvaluatedAgain(benchmark::State& state, Pane pane)
{
    const BenchWorld* world = benchWorld(state);
    if (!world)
        return;
    Tracked<int> rebuilds{0};
    TestHost host(View(BenchOwner{world, pane, &rebuilds}), {420, 900});
    host.frame();
    for (auto _ : state) {
        rebuilds.set(rebuilds.peek() + 1);
        host.frame();
    }
    state.counters["components"] = static_cast<double>(world->brain->components.size());
}

void mapPane(benchmark::State& state)
{
    paneEvaluatedAgain(state, Pane::map);
}
void timePane(benchmark::State& state)
{
    paneEvaluatedAgain(state, Pane::time);
}
BENCHMARK(mapPane)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(timePane)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        for (const char* pane : {"mapPane", "timePane"})
            printFrameTarget(times, std::string(pane) + "/3", pane, 16);
    });
}
