// The folder tree of a project's source files and the export of a project to disk.
//
// Tree: TarvikSourceTreeNode.build over 5,000 paths (50 folders two levels deep, numbered names
// in mixed case) against one sort of the same paths with the same file-name order. "vs_sort" is
// build time over sort time, both as processor time of the thread (target: at most 3).
//
// Export: TarvikSourceExport.write of a document with 2,000 files of 1 KiB spread over 20 folders
// against writing the same files with writeAtomically into one folder. "vs_atomic" is export time
// over that time (target: at most 1.3).

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/SourceTree.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <time.h>

namespace fs = std::filesystem;

namespace {

std::vector<TarvikSourceFile> project(std::size_t count, std::size_t bytes)
{
    std::vector<TarvikSourceFile> files;
    files.reserve(count);
    const char* kinds[] = {"View", "model", "Store", "helper", "Screen"};
    for (std::size_t index = 0; index < count; ++index) {
        const std::string folder = "Sources/Module" + std::to_string(index % 50) + "/" +
                                   (index % 3 == 0 ? "Views" : "models") + "/";
        files.emplace_back(folder + kinds[index % 5] + std::to_string(count - index) + ".swift",
                           std::string(bytes, 'x'));
    }
    return files;
}

double secondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// This thread's processor time: the tree is built on one thread, and a loaded machine that
// takes the processor away from it in the middle does not count.
double threadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double processorSecondsOf(auto&& work)
{
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

void BM_SourceTreeBuild(benchmark::State& state)
{
    const auto files = project(5000, 16);
    double built = 0, sorted = 0;
    for (auto _ : state) {
        built += processorSecondsOf([&] { benchmark::DoNotOptimize(TarvikSourceTreeNode::build(files)); });
        sorted += processorSecondsOf([&] {
            std::vector<std::string> paths;
            paths.reserve(files.size());
            for (const auto& file : files)
                paths.push_back(file.path);
            const TarvikFileNameOrder order;
            std::ranges::stable_sort(paths,
                                     [&order](const std::string& a, const std::string& b) { return order(a, b); });
            benchmark::DoNotOptimize(paths);
        });
    }
    state.counters["vs_sort"] = built / sorted;
}
BENCHMARK(BM_SourceTreeBuild)->Unit(benchmark::kMillisecond)->Iterations(30);

fs::path freshFolder()
{
    std::string pattern = (fs::temp_directory_path() / "tarvik-export-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

void BM_SourceExport(benchmark::State& state)
{
    TarvikAppDocument document;
    document.name = "Bench";
    document.sources = project(2000, 1024);
    double exported = 0, atomic = 0;
    int made = 0;
    for (auto _ : state) {
        const fs::path temporary = freshFolder();
        exported += secondsOf([&] {
            TarvikSourceExport::write(document, temporary,
                                      [&made] { return "TarvikExport-" + std::to_string(++made); });
        });
        const fs::path flat = temporary / "flat";
        fs::create_directory(flat);
        atomic += secondsOf([&] {
            std::size_t index = 0;
            for (const auto& file : *document.sources)
                tarvik::writeAtomically(flat / std::to_string(index++), file.contents,
                                        {.permissions = fs::perms(0666)});
        });
        fs::remove_all(temporary);
    }
    state.counters["vs_atomic"] = exported / atomic;
}
BENCHMARK(BM_SourceExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
