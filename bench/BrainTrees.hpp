#pragma once

// The sample project trees the brain benchmarks build brains from: this project's own sources
// copied under other names, and the JavaScript packages installed on this machine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarvik::bench {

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

// The JavaScript and TypeScript files of the Debian packages node-babel7 and node-typescript (as
// their package lists name them) and of npm's own installed tree, outside its dependencies; none when
// they are not installed.
inline void copyJavaScriptTree(const fs::path& root)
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
    const fs::path npm = "/usr/lib/node_modules/npm";
    if (fs::is_directory(npm))
        for (const auto& entry : fs::recursive_directory_iterator(npm))
            copyCode(entry.path());
}

// 0: the JavaScript tree; otherwise this project's own headers and sources as TypeScript files,
// `copies` times under other names.
inline fs::path tree(int copies)
{
    static Trees trees;
    if (const auto found = trees.made.find(copies); found != trees.made.end())
        return found->second;
    const fs::path root = trees.folder / std::to_string(copies);
    if (copies == 0) {
        copyJavaScriptTree(root);
        trees.made.emplace(copies, root);
        return root;
    }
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

// The tree the benchmark's argument names, or none (the benchmark skipped) when it cannot be made here.
inline std::optional<fs::path> treeFor(benchmark::State& state)
{
    const fs::path root = tree(static_cast<int>(state.range(0)));
    if (!fs::is_directory(root)) {
        state.SkipWithError("node-babel7, node-typescript and npm are not installed");
        return std::nullopt;
    }
    return root;
}

} // namespace tarvik::bench
