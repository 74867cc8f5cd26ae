// TarvikFiles.search and list over a generated tree of 20,000 small text files (about 61 MB; the
// "tree_MB" counter gives the exact size). Search reads at most 4000 files, so grep is given
// exactly the files search read and asked for the same thing, every matching line with its
// number written out, once for a rare word and once for a common one. "vs_grep" is search time
// over grep time in the same run (grep's process starts taken off), grep being single-threaded;
// "vs_rg" is the same over ripgrep, which like search reads the files on several threads (target:
// at most 1). Below 1 means search was faster. Ripgrep comes with `scripts/setup bench`; without it
// "vs_rg" is left out.

#include "TarvikEngine/Files.hpp"
#include "TarvikEngine/Workspace.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <sys/resource.h>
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

// User and system time of this process or of its waited-for children so far.
double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void run(const std::string& command)
{
    if (std::system(command.c_str()) < 0)
        std::abort();
}

std::uintmax_t treeBytes()
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tree().root))
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    return bytes;
}

// Every hit is collected, as grep prints every matching line.
constexpr std::int64_t allHits = std::numeric_limits<std::int64_t>::max();

void searchVersusGrep(benchmark::State& state, const std::string& word)
{
    TarvikWorkspace workspace(tree().root);
    // The files search reads, handed to grep through xargs (too many for one command line).
    const fs::path listing = tree().root.string() + "-searched.txt";
    {
        std::ofstream out(listing);
        for (const auto& path : TarvikFiles::list("", workspace, 4000))
            out << (tree().root / path).string() << '\n';
    }
    // Into a file: GNU grep notices output to /dev/null and then stops at each file's first match.
    const fs::path output = tree().root.string() + "-grep-output.txt";
    const std::string grep = "xargs -a '" + listing.string() + "' grep -n -H -F -- '" + word + "' > '" +
                             output.string() + "'";
    // The same processes started with the same arguments but doing nothing: their start-up (10 to
    // 20 ms on this machine) is taken off grep's time, so that the peer is grep's searching alone.
    const std::string starts = "xargs -a '" + listing.string() + "' true > '" + output.string() + "'";
    // Ripgrep as it is, threads and all, given the same files (so no ignore rules apply) and asked
    // for the same lines.
    const bool hasRipgrep = std::system("command -v rg > /dev/null 2>&1") == 0;
    const std::string ripgrep = "xargs -a '" + listing.string() + "' rg --no-config -n -H -F -- '" + word + "' > '" +
                                output.string() + "'";

    double search = 0, grepped = 0, ripgrepped = 0, searchCpu = 0, grepCpu = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const double searchCpuBefore = cpuSeconds(RUSAGE_SELF);
        search += secondsOf([&] { hits = TarvikFiles::search(word, workspace, "", false, allHits).size(); });
        searchCpu += cpuSeconds(RUSAGE_SELF) - searchCpuBefore;
        const double grepCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        grepped += secondsOf([&] { run(grep); });
        const double startCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        grepped -= secondsOf([&] { run(starts); });
        grepCpu += (startCpuBefore - grepCpuBefore) - (cpuSeconds(RUSAGE_CHILDREN) - startCpuBefore);
        if (hasRipgrep) {
            ripgrepped += secondsOf([&] { run(ripgrep); });
            ripgrepped -= secondsOf([&] { run(starts); });
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["search_s"] = search / static_cast<double>(state.iterations());
    state.counters["vs_grep"] = search / grepped;
    // The same in processor time, which other work on a busy machine does not stretch.
    state.counters["vs_grep_cpu"] = searchCpu / grepCpu;
    if (hasRipgrep)
        state.counters["vs_rg"] = search / ripgrepped;
    state.counters["tree_MB"] = static_cast<double>(treeBytes()) / 1e6;
    fs::remove(listing);
    fs::remove(output);
}
BENCHMARK_CAPTURE(searchVersusGrep, rare_word, std::string(query))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(searchVersusGrep, common_word, std::string("return"))->Unit(benchmark::kMillisecond)->Iterations(5);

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
