#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Each benchmark's time per iteration, in the unit it reports, by name.
using BenchmarkTimes = std::map<std::string, double>;

// The console's report, keeping each benchmark's time for the lines printed after the run.
class BenchmarkTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    BenchmarkTimes times;
};

// Prints a frame benchmark's time beside its target, when it ran.
inline void printFrameTarget(const BenchmarkTimes& times, const std::string& benchmark, const char* what,
                             double targetMilliseconds)
{
    if (auto found = times.find(benchmark); found != times.end())
        std::printf("%s: %.2f ms (target under %.0f ms)\n", what, found->second, targetMilliseconds);
}

// Refuses a frame whose middle is one colour: a frame that draws nothing is cheap, and a figure
// made of it would time nothing of what it names.
inline void requireDrawn(const QImage& frame, const std::string& what)
{
    const int left = frame.width() / 4, top = frame.height() / 4;
    const QRgb first = frame.pixel(left, top);
    for (int y = top; y < frame.height() - top; ++y)
        for (int x = left; x < frame.width() - left; ++x)
            if (frame.pixel(x, y) != first)
                return;
    throw std::runtime_error(what + " drew nothing in its middle");
}

// The main of a benchmark that draws: a Qt application on the off-screen platform unless another
// platform is asked for, then every registered benchmark; `afterRun` prints from their times.
inline int runGuiBenchmarks(int argc, char** argv, const std::function<void(const BenchmarkTimes&)>& afterRun = {})
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchmarkTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (afterRun)
        afterRun(reporter.times);
    return 0;
}
