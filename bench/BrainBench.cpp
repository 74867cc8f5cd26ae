// Opening a project folder (reading its sources, building the brain, checking its states) against
// a plain walk that reads the same files, and the brain's JSON write and read against reading the
// files it came from. Both sides run in one process on the same trees.
#include "BrainTrees.hpp"
#include "TarvikKit/Brain/BrainText.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using tarvik::bench::tree;
using tarvik::bench::treeFor;

void walkAndRead(benchmark::State& state)
{
    const auto root = treeFor(state);
    if (!root)
        return;
    for (auto _ : state) {
        std::size_t bytes = 0, files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(*root)) {
            if (files >= 4000 || !entry.is_regular_file())
                continue;
            bytes += tarvik::readFileIfPresent(entry.path())->size();
            ++files;
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void readSources(benchmark::State& state)
{
    const auto root = treeFor(state);
    if (!root)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikMacModel::readSources(*root, 4000));
}

void buildBrain(benchmark::State& state)
{
    const auto root = treeFor(state);
    if (!root)
        return;
    const TarvikAppDocument document = TarvikMacModel::sourceDocument(*root);
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikBrainBuilder::brain(document, tarvik::Uuid::random(), "", "working copy"));
}

void openFolder(benchmark::State& state)
{
    const auto root = treeFor(state);
    if (!root)
        return;
    for (auto _ : state) {
        const auto read = TarvikMacModel::readFolder(*root, tarvik::SystemClock::shared());
        state.counters["components"] = static_cast<double>(read->brain->components.size());
        state.counters["edges"] = static_cast<double>(read->brain->edges.size());
        benchmark::DoNotOptimize(read);
    }
}

// Opening a folder in the application: the window's thread only starts the reading and later takes
// the brain in, so the longest it is held (the call, or one turn of its queue) is reported beside the
// whole opening.
void openInTheWindow(benchmark::State& state)
{
    const auto root = treeFor(state);
    if (!root)
        return;
    tarvik::MainQueue queue;
    auto services = TarvikMacModel::Services::standard();
    services.queue = &queue;
    const auto model = TarvikMacModel::scratch(std::move(services));
    using Clock = std::chrono::steady_clock;
    const auto held = [](Clock::time_point since) {
        return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    };
    double longest = 0;
    for (auto _ : state) {
        const auto called = Clock::now();
        model->open(*root);
        longest = std::max(longest, held(called));
        // Only the turns are timed, never the waits between them.
        while (model->folderReading.peek()) {
            const auto turn = Clock::now();
            const bool ran = queue.drain() > 0;
            longest = std::max(longest, held(turn));
            if (!ran)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    state.counters["longest_hold_ms"] = longest;
}

// The brain of tree (b) written and read back as the application does (the handshake, `-brain -json`),
// against reading that tree's files (walkAndRead/3).
void brainJsonWriteAndRead(benchmark::State& state)
{
    const fs::path root = tree(3);
    const TarvikAppDocument document = TarvikMacModel::sourceDocument(root);
    const TarvikBrain brain = TarvikBrainBuilder::brain(document, tarvik::Uuid::random(), "", "working copy");
    for (auto _ : state) {
        const std::string text = TarvikBrainText::write(brain);
        benchmark::DoNotOptimize(TarvikBrainText::read(text));
        state.counters["bytes"] = static_cast<double>(text.size());
    }
}

// The same through the shared JSON document model, which the brain's own text coding replaced.
void brainJsonThroughTheDocumentModel(benchmark::State& state)
{
    const fs::path root = tree(3);
    const TarvikAppDocument document = TarvikMacModel::sourceDocument(root);
    const TarvikBrain brain = TarvikBrainBuilder::brain(document, tarvik::Uuid::random(), "", "working copy");
    for (auto _ : state) {
        const std::string text = tarvik::json::dump(tarvik::json::encode(brain));
        benchmark::DoNotOptimize(tarvik::json::decode<TarvikBrain>(tarvik::json::parse(text)));
    }
}

} // namespace

// 1: the project's own files (about 1,400); 3: three copies under other names, of which 4,000 are read;
// 0: the JavaScript packages' files (about 1,560, 66 MB).
BENCHMARK(walkAndRead)->Arg(1)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(readSources)->Arg(1)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(buildBrain)->Arg(1)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(openFolder)->Arg(1)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(openInTheWindow)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(brainJsonWriteAndRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(brainJsonThroughTheDocumentModel)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_MAIN();
