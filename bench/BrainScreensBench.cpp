// The screens of a project's brain through the test host, on the brain of tree (b) of the brain
// benchmarks (this project's sources three times over: 4,000 components). The system screen's first
// render (build, lay out, paint at scale 2) against a plain column of as many text rows in a scroll
// view (goal: at most 3x), and a render after its host evaluated it again with nothing changed
// (goal: at most 16 ms).
#include "GuiBenchMain.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"
#include "TarvikUI/SystemScreen/SystemScreen.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"
#include "TreeBrain.hpp"

#include <QImage>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace tarvik::views;

struct ScreenBrain {
    TarvikBrain brain;
    std::map<std::string, TarvikBrainState> states;
};

// The brain of the tree the benchmark's argument names, with its states against its own files,
// built once.
const ScreenBrain* screenBrainFor(benchmark::State& state)
{
    static std::map<int, ScreenBrain> made;
    const auto copies = static_cast<int>(state.range(0));
    if (const auto found = made.find(copies); found != made.end())
        return &found->second;
    auto built = tarvik::bench::treeBrain(state);
    if (!built)
        return nullptr;
    auto& [brain, hashes] = *built;
    auto states = brain.states(TarvikFileView::known(std::move(hashes)));
    return &made.emplace(copies, ScreenBrain{std::move(brain), std::move(states)}).first->second;
}

// The screen as its host shows it; the host may evaluate it again.
struct BenchScreenHost {
    Tracked<TarvikSystemScreen>* screen;
    View body(ViewContext&) const { return View(screen->get()); }
};

void renderAtScale2(TestHost& host)
{
    host.setScale(2);
    host.frame();
    QImage image = host.render();
    benchmark::DoNotOptimize(image.constBits());
}

void systemScreenFirstRender(benchmark::State& state)
{
    const ScreenBrain* made = screenBrainFor(state);
    if (!made)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<Tracked<TarvikSystemScreen>>(
            TarvikSystemScreen{made->brain, made->states, [] {}, [] {}, 1});
        state.ResumeTiming();
        TestHost host(View(BenchScreenHost{screen.get()}), {390, 844});
        renderAtScale2(host);
    }
    state.counters["components"] = double(made->brain.components.size());
}
BENCHMARK(systemScreenFirstRender)->Arg(3)->Unit(benchmark::kMillisecond);

void plainColumnFirstRender(benchmark::State& state)
{
    const ScreenBrain* made = screenBrainFor(state);
    if (!made)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<View> rows;
        rows.reserve(made->brain.components.size());
        for (const TarvikComponent& component : made->brain.components)
            rows.push_back(Text(component.name));
        View column = ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows)));
        state.ResumeTiming();
        TestHost host(column, {390, 844});
        renderAtScale2(host);
    }
}
BENCHMARK(plainColumnFirstRender)->Arg(3)->Unit(benchmark::kMillisecond);

void systemScreenSecondRender(benchmark::State& state)
{
    const ScreenBrain* made = screenBrainFor(state);
    if (!made)
        return;
    Tracked<TarvikSystemScreen> screen(TarvikSystemScreen{made->brain, made->states, [] {}, [] {}, 1});
    TestHost host(View(BenchScreenHost{&screen}), {390, 844});
    renderAtScale2(host);
    for (auto _ : state) {
        // The host evaluates the screen again over the same brain, as when anything else it reads changes.
        screen.mutate([](TarvikSystemScreen&) {});
        renderAtScale2(host);
    }
}
BENCHMARK(systemScreenSecondRender)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        const auto screen = times.find("systemScreenFirstRender/3");
        const auto plain = times.find("plainColumnFirstRender/3");
        if (screen != times.end() && plain != times.end())
            std::printf("system screen first render: %.1f ms, %.2fx a plain column of as many rows (%.1f ms; "
                        "target at most 3x)\n",
                        screen->second, screen->second / plain->second, plain->second);
        printFrameTarget(times, "systemScreenSecondRender/3", "system screen second render, nothing changed", 16);
    });
}
