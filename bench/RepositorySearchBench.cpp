// The look through a folder for git's own state, made before and after each command inside the
// boundary (and before an approved command in a folder none worked in), over a generated folder
// of about 2 million entries (2,000 folders of 1,000 empty files, one repository among them). The
// target: well under a second for the whole folder, less than `find` takes (on the computer this
// was written on, a million entries in under a fifth of a second, warm, where `find` took over two
// seconds); a folder of ordinary size (100,000 entries) then adds a fiftieth of a second to each
// look. The tree takes a few minutes to make and some 2 million inodes while it
// stands.

#include "TarvikEngine/Git.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t filesPerFolder = 1000;
constexpr std::size_t entries = 2'000'000;

class Tree {
public:
    Tree()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-repository-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        const std::size_t folders = entries / (filesPerFolder + 1) - 1;
        for (std::size_t folder = 0; folder < folders; ++folder) {
            const fs::path dir = root / ("group" + std::to_string(folder / 100)) / ("module" + std::to_string(folder));
            fs::create_directories(dir);
            for (std::size_t file = 0; file < filesPerFolder; ++file)
                std::ofstream(dir / ("file" + std::to_string(file)));
        }
        fs::create_directories(root / "group0" / "module0" / ".git");
    }
    ~Tree() { fs::remove_all(root); }

    fs::path root;
};

void BM_GitStateInALargeFolder(benchmark::State& state)
{
    static const Tree tree;
    std::size_t found = 0;
    for (auto _ : state)
        found = TarvikGit::gitStateIn(tree.root).value_or(std::vector<TarvikGit::StateEntry>{}).size();
    state.counters["repositories"] = static_cast<double>(found);
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_GitStateInALargeFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
