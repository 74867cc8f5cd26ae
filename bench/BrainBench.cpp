// Opening a project folder (reading its sources, building the brain, checking its states) against
// a plain walk that reads the same files, and the brain's JSON write and read against reading the
// files it came from. Both sides run in one process on the same trees.
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/AppDocument/AppDocument.hpp"
#include "TarvikUI/Brain/BrainBuilder.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// The sample trees, in a private folder removed when the benchmark ends.
struct Trees {
    fs::path folder;
    std::map<int, fs::path> made;

    Trees()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-brain-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no private folder for the sample trees");
        folder = pattern;
    }
    ~Trees() { fs::remove_all(folder); }
};

// This project's own headers and sources as TypeScript files, `copies` times under other names.
fs::path tree(int copies)
{
    static Trees trees;
    if (const auto found = trees.made.find(copies); found != trees.made.end())
        return found->second;
    const fs::path root = trees.folder / std::to_string(copies);
    for (const char* module :
         {"TarvikPlatform", "TarvikEngine", "TarvikKit", "TarvikViews", "TarvikUI", "TarvikMacApp", "TarvikBackend"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TARVIK_SOURCE_DIR) / module)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp"))
                continue;
            const auto relative = fs::relative(entry.path(), TARVIK_SOURCE_DIR);
            for (int copy = 0; copy < copies; ++copy) {
                fs::path target = root / ("copy" + std::to_string(copy)) / relative;
                // A header keeps its name, so that code naming its type mentions it; a source gets one
                // of its own.
                target.replace_filename(target.stem().string() + (extension == ".cpp" ? "_impl" : "") +
                                        (copy == 0 ? "" : std::to_string(copy)) + ".ts");
                fs::create_directories(target.parent_path());
                fs::copy_file(entry.path(), target);
            }
        }
    }
    trees.made.emplace(copies, root);
    return root;
}

void walkAndRead(benchmark::State& state)
{
    const fs::path root = tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t bytes = 0, files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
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
    const fs::path root = tree(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikMacModel::readSources(root, 4000));
}

void buildBrain(benchmark::State& state)
{
    const TarvikAppDocument document = TarvikMacModel::sourceDocument(tree(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikBrainBuilder::brain(document, tarvik::Uuid::random(), "", "working copy"));
}

void openFolder(benchmark::State& state)
{
    const fs::path root = tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const TarvikAppDocument document = TarvikMacModel::sourceDocument(root);
        const TarvikBrain brain = TarvikBrainBuilder::brain(document, tarvik::Uuid::random(), "", "working copy");
        const auto states = brain.states(TarvikFileView::known(TarvikBrainBuilder::fileHashes(*document.sources)));
        state.counters["components"] = static_cast<double>(brain.components.size());
        state.counters["edges"] = static_cast<double>(brain.edges.size());
        benchmark::DoNotOptimize(states);
    }
}

void brainJsonWriteAndRead(benchmark::State& state)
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

// 1: the project's own files (about 1,400); 3: three copies under other names, of which 4,000 are read.
BENCHMARK(walkAndRead)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(readSources)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(buildBrain)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(openFolder)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(brainJsonWriteAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
