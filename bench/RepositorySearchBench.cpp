// The look for repositories before an approved command runs with the person's rights, over a
// generated folder of as many entries as it looks through (2,000 folders of 1,000 empty files,
// one repository among them). The target: the whole bound walked in about a second, so that the
// largest folder it takes adds no more than that to each approved command. The tree takes a few
// minutes to make and some 2 million inodes while it stands.

#include "TarvikEngine/Git.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t filesPerFolder = 1000;

class Tree {
public:
    Tree()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-repository-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        // One folder short of the bound leaves room for the groups and the repository.
        const std::size_t folders = TarvikGit::repositorySearchLimit / (filesPerFolder + 1) - 1;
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

void BM_RepositoriesInTheLargestFolder(benchmark::State& state)
{
    static const Tree tree;
    std::size_t found = 0;
    for (auto _ : state)
        found = TarvikGit::repositoriesIn(tree.root).value_or(std::vector<fs::path>{}).size();
    state.counters["repositories"] = static_cast<double>(found);
    state.counters["entries"] = static_cast<double>(TarvikGit::repositorySearchLimit);
}
BENCHMARK(BM_RepositoriesInTheLargestFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
