// 1,000 open project-list streams on one sample repository, polled every 100 ms and consumed on
// one queue, with nothing changing: the threads the process runs and the share of one core the
// polling costs. Target: no more than 4 threads, idle cost at most 2% of one core.

#include "TarvikKit/ProjectRecords/MockProjectRepository.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:"))
            return std::stoi(line.substr(8));
    return -1;
}

void BM_ThousandIdleProjectStreams(benchmark::State& state)
{
    for (auto _ : state) {
        TarvikMockProjectRepository repository(TarvikMockProjectRepository::defaultSeed(), 100ms);
        tarvik::MainQueue consumer;
        std::vector<tarvik::Stream<std::vector<TarvikProjectRecord>>> streams;
        std::size_t delivered = 0;
        for (int stream = 0; stream < 1000; ++stream) {
            streams.push_back(repository.projects());
            streams.back().forEach(consumer.poster(), [&](std::vector<TarvikProjectRecord>) { ++delivered; });
        }
        while (delivered < streams.size())
            consumer.waitAndDrain(50ms);
        // A second of polls first, so that only the steady cost is measured.
        const auto settle = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < settle)
            consumer.waitAndDrain(100ms);

        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < 10s)
            consumer.waitAndDrain(100ms);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["idle_core_percent"] = 100 * (processCpuSeconds() - cpuBefore) / wall;
        state.counters["threads"] = threadCount();
        state.counters["later_deliveries"] = double(delivered - streams.size());
    }
}
BENCHMARK(BM_ThousandIdleProjectStreams)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
