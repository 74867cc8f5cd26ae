// The new-team sheet over many agents. One keystroke in its search with 500 looks: the matching,
// the rows rebuilt, layout and drawing of what is visible, at scale 2 (target under 8 ms, and at
// most 3x the same keystroke with 50 looks). An idle frame of the sheet (target under 1 ms: its
// still characters ask for no frames).
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/Creation/NewTeamSheet.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/TestHost.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>

#include <benchmark/benchmark.h>

using namespace tarvik::views;

namespace {

constexpr double frameTime = 1.0 / 60;

// `count` looks cycling through the built-in ones, each with a name of its own.
std::vector<TarvikAgentLook> manyLooks(int count)
{
    const auto& builtIn = TarvikAgentPalette::sanctioned();
    std::vector<TarvikAgentLook> looks;
    for (int index = 0; index < count; ++index) {
        TarvikAgentLook look = builtIn[std::size_t(index) % builtIn.size()];
        look.id += "-" + std::to_string(index);
        look.name += " " + std::to_string(index);
        looks.push_back(std::move(look));
    }
    return looks;
}

// Types one letter into the search or takes it away again, by turns, and draws the frame after.
void BM_NewTeamSearchKeystroke(benchmark::State& state)
{
    auto model = std::make_shared<TarvikNewTeamModel>(manyLooks(int(state.range(0))));
    TestHost host(View(TarvikNewTeamSheet{model, "https://viruviredaro.app/invite/ABC234"}), {390, 844});
    host.setScale(2);
    auto search = host.find(id("team.search"));
    search.tap();
    host.render();
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            host.press(Key::deleteBackward);
        else
            host.type("a");
        typed = !typed;
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_NewTeamSearchKeystroke)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_NewTeamIdleFrame(benchmark::State& state)
{
    auto model = std::make_shared<TarvikNewTeamModel>(manyLooks(500));
    TestHost host(View(TarvikNewTeamSheet{model, "https://viruviredaro.app/invite/ABC234"}), {390, 844});
    host.setScale(2);
    host.render();
    for (auto _ : state)
        host.advance(frameTime);
    state.counters["frames asked"] = host.graph().mainQueue().nextTimerDeadline() ? 1 : 0;
}
BENCHMARK(BM_NewTeamIdleFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        const auto few = times.find("BM_NewTeamSearchKeystroke/50");
        const auto many = times.find("BM_NewTeamSearchKeystroke/500");
        if (many != times.end())
            std::printf("500 looks, one keystroke: %.2f ms (target under 8 ms)\n", many->second);
        if (few != times.end() && many != times.end())
            std::printf("against 50 looks: %.2fx (target at most 3x)\n", many->second / few->second);
        if (const auto idle = times.find("BM_NewTeamIdleFrame"); idle != times.end())
            std::printf("idle frame: %.3f ms (target under 1 ms)\n", idle->second);
    });
}
