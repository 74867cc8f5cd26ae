// TarvikFiles.search and list over a generated tree of 20,000 text files (about 200 MB), beside
// `grep -rn` on the same tree. The "vs_grep" counters are search time over grep time in the same
// run: below 1 means search was faster. Search looks at no more than 4000 files, so it is also
// compared with grep over exactly those files.

#include "TarvikEngine/Files.hpp"
#include "TarvikEngine/Workspace.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int folders = 100;
constexpr int filesPerFolder = 200;
constexpr int linesPerFile = 160;
constexpr const char* query = "needle_in_haystack";

class Tree {
public:
    Tree()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-files-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        const char* words[] = {"alpha",  "beta",  "gamma", "delta", "return", "value", "struct", "let",    "func",
                               "import", "const", "while", "for",   "string", "count", "index",  "render", "view"};
        std::mt19937 random(42);
        for (int folder = 0; folder < folders; ++folder) {
            fs::path dir = root / ("module" + std::to_string(folder)) / "src";
            fs::create_directories(dir);
            for (int file = 0; file < filesPerFolder; ++file) {
                std::string text;
                const bool planted = (folder * filesPerFolder + file) % 97 == 0;
                for (int line = 0; line < linesPerFile; ++line) {
                    while (text.size() % 64 < 58)
                        text += std::string(words[random() % std::size(words)]) + ' ';
                    if (planted && line == linesPerFile / 2)
                        text += query;
                    text += '\n';
                }
                std::ofstream(dir / ("file" + std::to_string(file) + ".swift"), std::ios::binary) << text;
            }
        }
    }
    ~Tree() { fs::remove_all(root); }

    fs::path root;
};

Tree& tree()
{
    static Tree shared;
    return shared;
}

double secondsOf(auto&& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const std::string& command)
{
    if (std::system(command.c_str()) < 0)
        std::abort();
}

void BM_SearchVersusGrep(benchmark::State& state)
{
    TarvikWorkspace workspace(tree().root);
    // The files search looks at, handed to grep through xargs (too many for one command line).
    const fs::path listing = tree().root.string() + "-searched.txt";
    {
        std::ofstream out(listing);
        for (const auto& path : TarvikFiles::list("", workspace, 4000))
            out << (tree().root / path).string() << '\n';
    }
    const std::string searchedFiles = "xargs -a '" + listing.string() + "' grep -n -H " + query;

    double search = 0, grepTree = 0, grepSearched = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        search += secondsOf([&] { hits = TarvikFiles::search(query, workspace, "", false, 1000).size(); });
        grepTree += secondsOf(
            [&] { run(std::string("grep -rn ") + query + " '" + tree().root.string() + "' > /dev/null"); });
        grepSearched += secondsOf([&] { run(searchedFiles + " > /dev/null"); });
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["search_s"] = search / static_cast<double>(state.iterations());
    state.counters["vs_grep_tree"] = search / grepTree;
    state.counters["vs_grep_same_files"] = search / grepSearched;
    fs::remove(listing);
}
BENCHMARK(BM_SearchVersusGrep)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RegexSearch(benchmark::State& state)
{
    TarvikWorkspace workspace(tree().root);
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikFiles::search("needle_[a-z]+", workspace, "", true, 1000));
}
BENCHMARK(BM_RegexSearch)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_List(benchmark::State& state)
{
    TarvikWorkspace workspace(tree().root);
    std::size_t count = 0;
    for (auto _ : state)
        count = TarvikFiles::list("", workspace, 1'000'000).size();
    state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
