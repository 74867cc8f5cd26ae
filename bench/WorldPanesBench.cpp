// The simulate, universe and living panes of the world screen through the test host, on the brain
// of sample tree (b) (this project's sources three times over, 4,000 components): each pane drawn
// again with nothing new to derive, and the simulate pane's first drawing with a chip for every
// component beside a plain row of as many buttons.
#include "BrainTrees.hpp"
#include "GuiBenchMain.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbWindow/SampleUniverses.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"
#include "TarvikUI/WorldScreen/LivingPane.hpp"
#include "TarvikUI/WorldScreen/SimulatePane.hpp"
#include "TarvikUI/WorldScreen/UniversePane.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Text.hpp"

#include <QImage>

#include <chrono>
#include <memory>

using namespace tarvik::views;

namespace {

// The brain of tree (b), built once; none (the benchmark skipped) when the tree cannot be made.
const TarvikBrain* treeBrain(benchmark::State& state)
{
    static std::optional<TarvikBrain> made;
    if (made)
        return &*made;
    const auto root = tarvik::bench::treeFor(state);
    if (!root)
        return nullptr;
    const TarvikAppDocument document = TarvikMacModel::sourceDocument(*root);
    made = TarvikBrainBuilder::brain(document, tarvik::Uuid::random(), "", "working copy");
    return &*made;
}

enum class Pane { simulate, universes, living };

// One pane as the world screen holds it, built again whenever `tick` changes. With `bodySeconds`
// the pane's body is evaluated here, in this view's node, and the time it took is kept there.
struct PaneHarness {
    Pane pane;
    const TarvikBrain* brain;
    const TarvikSampleUniverses* samples;
    const Tracked<int>* tick;
    double* bodySeconds = nullptr;

    template <class P>
    View shown(ViewContext& context, P made) const
    {
        if (!bodySeconds)
            return View(std::move(made));
        const auto start = std::chrono::steady_clock::now();
        View body = made.body(context);
        *bodySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return body;
    }

    View body(ViewContext& context) const
    {
        (void)tick->get();
        const auto failurePoint = context.state<std::optional<std::string>>("failurePoint", brain->components[0].id);
        const auto users = context.state<int>("users", 10000);
        const auto part = context.state<std::optional<std::string>>("part", brain->components[0].id);
        const auto advancing = context.state<std::optional<TarvikUniverse>>("advancing");
        View pane = this->pane == Pane::simulate
                        ? shown(context, TarvikWorldSimulatePane{*brain, samples->lastCheck(), failurePoint, users})
                    : this->pane == Pane::universes
                        ? shown(context, TarvikWorldUniversePane{samples->universes.peek(), advancing})
                        : shown(context, TarvikWorldLivingPane{*brain, part});
        return ScrollView(pane.padding(20));
    }
};

// The pane drawn again after a change that leaves its inputs as they were: with `bodyOnly`, the
// time of the pane's body evaluation alone; otherwise the whole update of the host.
void paneAgain(benchmark::State& state, Pane pane, bool bodyOnly)
{
    const TarvikBrain* brain = treeBrain(state);
    if (!brain)
        return;
    const TarvikSampleUniverses samples(*brain);
    Tracked<int> tick{0};
    double bodySeconds = 0;
    TestHost host(View(PaneHarness{pane, brain, &samples, &tick, bodyOnly ? &bodySeconds : nullptr}), {430, 900});
    host.setScale(2);
    host.render();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tick.set(tick.peek() + 1);
        host.update();
        state.SetIterationTime(
            bodyOnly ? bodySeconds : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["components"] = static_cast<double>(brain->components.size());
}

void simulatePaneBodyAgain(benchmark::State& state)
{
    paneAgain(state, Pane::simulate, true);
}
void universePaneBodyAgain(benchmark::State& state)
{
    paneAgain(state, Pane::universes, true);
}
void livingPaneBodyAgain(benchmark::State& state)
{
    paneAgain(state, Pane::living, true);
}
void simulatePaneAgain(benchmark::State& state)
{
    paneAgain(state, Pane::simulate, false);
}
void universePaneAgain(benchmark::State& state)
{
    paneAgain(state, Pane::universes, false);
}
void livingPaneAgain(benchmark::State& state)
{
    paneAgain(state, Pane::living, false);
}

void simulatePaneFirstDrawing(benchmark::State& state)
{
    const TarvikBrain* brain = treeBrain(state);
    if (!brain)
        return;
    const TarvikSampleUniverses samples(*brain);
    Tracked<int> tick{0};
    for (auto _ : state) {
        TestHost host(View(PaneHarness{Pane::simulate, brain, &samples, &tick}), {430, 900});
        host.setScale(2);
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The reference: the components' names as plain buttons in one row that scrolls sideways.
struct PlainButtonRow {
    const TarvikBrain* brain;

    View body() const
    {
        std::vector<View> buttons;
        for (const TarvikComponent& component : brain->components)
            buttons.push_back(Button([] {}, Text(component.name)).id(component.id));
        return ScrollView({.axis = Axis::horizontal}, HStack(std::move(buttons)));
    }
};

void plainButtonRowFirstDrawing(benchmark::State& state)
{
    const TarvikBrain* brain = treeBrain(state);
    if (!brain)
        return;
    for (auto _ : state) {
        TestHost host(View(PlainButtonRow{brain}), {430, 900});
        host.setScale(2);
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(simulatePaneBodyAgain)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(universePaneBodyAgain)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(livingPaneBodyAgain)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(simulatePaneAgain)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(universePaneAgain)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(livingPaneAgain)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(simulatePaneFirstDrawing)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(plainButtonRowFirstDrawing)->Arg(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printFrameTarget(times, "simulatePaneBodyAgain/3/manual_time", "simulate pane's body evaluated again", 16);
        printFrameTarget(times, "universePaneBodyAgain/3/manual_time", "universe pane's body evaluated again", 16);
        printFrameTarget(times, "livingPaneBodyAgain/3/manual_time", "living pane's body evaluated again", 16);
        printFrameTarget(times, "simulatePaneAgain/3/manual_time", "simulate pane updated again", 16);
        printFrameTarget(times, "universePaneAgain/3/manual_time", "universe pane updated again", 16);
        printFrameTarget(times, "livingPaneAgain/3/manual_time", "living pane updated again", 16);
        const auto chips = times.find("simulatePaneFirstDrawing/3");
        const auto plain = times.find("plainButtonRowFirstDrawing/3");
        if (chips != times.end() && plain != times.end())
            std::printf(
                "simulate pane's first drawing: %.2f ms, %.2f times a row of plain buttons (target at most 3)\n",
                chips->second, chips->second / plain->second);
    });
}
