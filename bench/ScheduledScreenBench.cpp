// The scheduled-task screen at the sizes its targets name. Each ratio is printed beside its target
// after the run.
//
// First frame: the screen with 1,000 tasks against 100 (target: at most 12x).
// Pausing: the frame after one task's pause button is pressed, with 1,000 tasks, against a repaint
// of the same window with nothing changed (target: at most 3x; only the rows in view are rebuilt).

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/PhoneStart/Scheduled.hpp"
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "GuiBenchMain.hpp"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarvik::views;

// The owner's list, observed as an owner's state is.
using BenchTasks = std::shared_ptr<Tracked<TarvikSchedules>>;

BenchTasks benchTasks(int count)
{
    std::vector<TarvikSchedule> made;
    const auto ids = tarvik::Uuid::random(std::size_t(count));
    for (int index = 0; index < count; ++index)
        made.emplace_back(
            ids[std::size_t(index)], "Summarise what changed in the project, number " + std::to_string(index),
            index % 3 == 0 ? TarvikSchedule::DestinationKind::chat : TarvikSchedule::DestinationKind::project,
            "Habit Tracker", TarvikSchedule::Cadence::weekdays, index % 24, index % 60, index % 7 == 0);
    return std::make_shared<Tracked<TarvikSchedules>>(std::move(made));
}

View benchScreen(const BenchTasks& tasks)
{
    return View(TarvikScheduledScreen{
        .schedules = Binding<TarvikSchedules>(*tasks),
        .projects = {},
        .chats = {},
        .onBack = [] {},
    });
}

void BM_ScheduledFirstFrame(benchmark::State& state)
{
    const auto tasks = benchTasks(int(state.range(0)));
    for (auto _ : state) {
        ImageHost host(benchScreen(tasks), {390, 844}, 2);
        benchmark::DoNotOptimize(host.render().constBits());
    }
}
BENCHMARK(BM_ScheduledFirstFrame)->Arg(100)->Arg(1'000)->Unit(benchmark::kMillisecond);

// Arg 1: each frame follows a press of the first row's pause button; 0: nothing changed.
void BM_ScheduledPauseFrame(benchmark::State& state)
{
    const bool pausing = state.range(0) == 1;
    const auto tasks = benchTasks(1'000);
    TestHost host(benchScreen(tasks), {390, 844});
    host.setScale(2);
    host.render();
    const Rect button = host.findAll(label(TarvikL10n::s("scheduled.pause"))).front().frame();
    for (auto _ : state) {
        if (pausing)
            host.tap({button.midX(), button.midY()});
        host.advance(1.0 / 60);
        benchmark::DoNotOptimize(host.render().constBits());
    }
}
BENCHMARK(BM_ScheduledPauseFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void printScheduledRatio(const BenchmarkTimes& times, const char* what, const std::string& slow,
                         const std::string& fast, double target)
{
    if (times.contains(slow) && times.contains(fast))
        std::printf("%s: %.2fx (target at most %.0fx)\n", what, times.at(slow) / times.at(fast), target);
}

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printScheduledRatio(times, "first frame, 1,000 / 100 tasks", "BM_ScheduledFirstFrame/1000",
                            "BM_ScheduledFirstFrame/100", 12);
        printScheduledRatio(times, "frame after a pause / unchanged repaint, 1,000 tasks", "BM_ScheduledPauseFrame/1",
                            "BM_ScheduledPauseFrame/0", 3);
    });
}
