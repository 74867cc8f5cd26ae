// The agent thought row. Expanding a finished row whose feed has 500 steps, one of them with its
// 200-line diff open, against the same with 50 steps (the frame that shows the opened body, 430 × 932;
// target at most 10x: the feed is built once per change, step by step).
#include "TarvikUI/Dialog/AgentThoughtRow.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>

#include <benchmark/benchmark.h>

using namespace tarvik::views;

namespace {

TarvikAgentActivity benchFeed(int count)
{
    TarvikAgentActivity activity;
    activity.summary = "Edited the app";
    for (int index = 0; index < count; ++index) {
        TarvikAgentActivityStep step;
        step.verb = index % 3 == 0 ? TarvikAgentActivityVerb::read : TarvikAgentActivityVerb::edit;
        step.target = TarvikDocumentRef::screen("Screen" + std::to_string(index));
        step.detail = "Read the part number " + std::to_string(index) + " of the habit tracker";
        step.added = 3;
        step.removed = 1;
        if (index == 1) {
            for (int line = 0; line < 200; ++line)
                step.lines.push_back(TarvikDiffLine{.number = line + 1,
                                                    .kind = line % 2 ? TarvikDiffKind::added : TarvikDiffKind::context,
                                                    .text = "\"title\": \"Line " + std::to_string(line) + "\""});
        }
        activity.steps.push_back(std::move(step));
    }
    return activity;
}

void BM_ExpandThoughtRow(benchmark::State& state)
{
    TestHost host(VStack({View(TarvikAgentThoughtRow("", 12, benchFeed(static_cast<int>(state.range(0))),
                                                     [](const std::optional<TarvikDocumentRef>&) {})),
                          Spacer()}),
                  {430, 932});
    host.setScale(2);
    host.find(label("Edited Screen1.screen")).tap();
    host.advance(1);
    // Once drawn before timing, so that the first case does not pay for loading fonts and symbols.
    benchmark::DoNotOptimize(host.render());
    for (auto _ : state) {
        state.PauseTiming();
        host.find(label("Edited the app")).tap();
        host.advance(1);
        state.ResumeTiming();
        host.find(label("Edited the app")).tap();
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_ExpandThoughtRow)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        if (times.contains("BM_ExpandThoughtRow/50") && times.contains("BM_ExpandThoughtRow/500"))
            std::printf("expanding a feed of 500 steps against 50: %.2fx (target at most 10x)\n",
                        times.at("BM_ExpandThoughtRow/500") / times.at("BM_ExpandThoughtRow/50"));
    });
}
