// The checks of a brain against what they are measured by, on the brains of the sample trees: the
// living parts of every component (drift) on their own, to set beside the world's regions, and the
// control centre's three readings (findings, health, integrity) against one reading of the
// component states over the same brain and files.
#include "TarvikKit/SystemModel/Findings.hpp"
#include "TarvikKit/SystemModel/Health.hpp"
#include "TarvikKit/SystemModel/IntegrityEngine.hpp"
#include "TarvikKit/SystemModel/LivingModel.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikUI/AppDocument/AppDocument.hpp"
#include "TarvikUI/Brain/BrainBuilder.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// The sample trees, in a private folder removed when the benchmark ends: (b) this project's headers
// and sources three times over as TypeScript files, of which 4,000 are read; (c) the JavaScript of
// node-babel7, node-typescript and npm, when installed.
struct ChecksTrees {
    fs::path folder;

    ChecksTrees()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-checks-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no private folder for the sample trees");
        folder = pattern;
        makeProjectCopies(folder / "b");
        makeJavaScript(folder / "c");
    }
    ~ChecksTrees() { fs::remove_all(folder); }

    static void makeProjectCopies(const fs::path& root)
    {
        for (const char* module : {"TarvikPlatform", "TarvikEngine", "TarvikKit", "TarvikViews", "TarvikUI",
                                   "TarvikMacApp", "TarvikBackend"})
            for (const auto& entry : fs::recursive_directory_iterator(fs::path(TARVIK_SOURCE_DIR) / module)) {
                const auto extension = entry.path().extension();
                if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp"))
                    continue;
                for (int copy = 0; copy < 3; ++copy) {
                    fs::path target = root / ("copy" + std::to_string(copy)) /
                                      fs::relative(entry.path(), TARVIK_SOURCE_DIR);
                    target.replace_filename(target.stem().string() + (extension == ".cpp" ? "_impl" : "") +
                                            (copy == 0 ? "" : std::to_string(copy)) + ".ts");
                    fs::create_directories(target.parent_path());
                    fs::copy_file(entry.path(), target);
                }
            }
    }

    static void makeJavaScript(const fs::path& root)
    {
        const auto copyCode = [&](const fs::path& file) {
            const auto extension = file.extension();
            if (!fs::is_regular_file(file) || file.string().find("/node_modules/") != std::string::npos ||
                (extension != ".js" && extension != ".jsx" && extension != ".mjs" && extension != ".ts" &&
                 extension != ".tsx"))
                return;
            const fs::path target = root / file.relative_path();
            fs::create_directories(target.parent_path());
            fs::copy_file(file, target, fs::copy_options::skip_existing);
        };
        for (const char* package : {"node-babel7", "node-typescript"}) {
            std::ifstream list(fs::path("/var/lib/dpkg/info") / (std::string(package) + ".list"));
            for (std::string line; std::getline(list, line);)
                copyCode(line);
        }
        if (fs::is_directory("/usr/lib/node_modules/npm"))
            for (const auto& entry : fs::recursive_directory_iterator("/usr/lib/node_modules/npm"))
                copyCode(entry.path());
    }
};

// A tree's brain with the facts a person would state (principles on every keyword, rules with and
// without checks, decisions), and the view of its files.
struct CheckedBrain {
    TarvikBrain brain;
    TarvikFileView files;
};

const CheckedBrain* brainFor(benchmark::State& state)
{
    static ChecksTrees trees;
    static std::map<int, CheckedBrain> made;
    const int which = static_cast<int>(state.range(0));
    auto found = made.find(which);
    if (found == made.end()) {
        const fs::path root = trees.folder / (which == 0 ? "c" : "b");
        if (!fs::is_directory(root)) {
            state.SkipWithError("node-babel7, node-typescript and npm are not installed");
            return nullptr;
        }
        const TarvikAppDocument document = TarvikMacModel::sourceDocument(root);
        auto hashes = TarvikBrainBuilder::fileHashes(*document.sources);
        TarvikBrain brain = TarvikBrainBuilder::brain(document, hashes, tarvik::Uuid::random(), "", "working copy");
        brain.dna.rules = {"Stay private and minimal", "Keep it simple and fast", "Work offline, local first",
                           "Free to read"};
        brain.intent.nonGoals = {"a public marketplace", "cloud sync"};
        brain.constraints = {{.id = "c1", .statement = "Never log a token"},
                             {.id = "c2",
                              .statement = "No network in tests",
                              .check = TarvikConstraintCheck{TarvikConstraintCheck::Kind::forbidDependency, "http"}}};
        brain.decisions = {{.id = "d1", .title = "Keep a batch queue for sync", .why = "simpler"}};
        found = made.emplace(which, CheckedBrain{std::move(brain), TarvikFileView::known(std::move(hashes))}).first;
    }
    state.counters["components"] = static_cast<double>(found->second.brain.components.size());
    return &found->second;
}

void livingDrift(benchmark::State& state)
{
    const CheckedBrain* checked = brainFor(state);
    if (!checked)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikLivingModel::drift(checked->brain, {}));
}

void componentStates(benchmark::State& state)
{
    const CheckedBrain* checked = brainFor(state);
    if (!checked)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(checked->brain.states(checked->files));
}

// The states are an input of the readings, as the control centre's owner holds them.
void watchHealthAndIntegrity(benchmark::State& state)
{
    const CheckedBrain* checked = brainFor(state);
    if (!checked)
        return;
    const auto states = checked->brain.states(checked->files);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TarvikAutopilot::watch(checked->brain, &checked->brain, states, {}));
        benchmark::DoNotOptimize(TarvikHealthReader::read(checked->brain, states, {}, 0));
        benchmark::DoNotOptimize(TarvikIntegrityEngine::read(checked->brain));
    }
}

} // namespace

// 3: tree (b), 4,000 components; 0: tree (c).
BENCHMARK(livingDrift)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(componentStates)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(watchHealthAndIntegrity)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
