// Reading Claude Code's work from 1,000 session files of 1 MB each (10 projects of 100 chats),
// beside `head -c` of the same bytes: the reader looks at no more than the first
// `TarvikClaudeCodeReader::titleLimit` bytes of each file, where the titles are, so the yardstick
// reads exactly those. "vs_head" is the reading's time over head's: below 1 means the reading was
// faster. The two alternate in every iteration, so both see the same load.
// "peak_MB" is this process's peak resident size after the reading; the target is below 64 MB
// however large the files are.

#include "TarvikKit/Connectors/LocalWorkReaders.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

constexpr int projects = 10;
constexpr int chatsPerProject = 100;
constexpr std::size_t fileBytes = 1 << 20;

class Home {
public:
    Home()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-localwork-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        // One session's lines, written again for every file: a title near the start, then turns.
        std::string session = R"({"type":"summary","aiTitle":"Fix the flaky build"})"
                              "\n";
        while (session.size() < fileBytes)
            session += R"({"type":"user","message":{"role":"user","content":"Run the tests again and read the )"
                       R"(failure closely before changing anything."},"uuid":"00000000-0000-0000-0000-000000000000"})"
                       "\n";
        session.resize(fileBytes);
        for (int project = 0; project < projects; ++project) {
            const fs::path folder = root / ".claude" / "projects" / ("-srv-project" + std::to_string(project));
            fs::create_directories(folder);
            for (int chat = 0; chat < chatsPerProject; ++chat)
                std::ofstream(folder / ("session" + std::to_string(chat) + ".jsonl"), std::ios::binary) << session;
        }
    }
    ~Home() { fs::remove_all(root); }

    fs::path root;
};

double secondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ClaudeCodeReadingVersusHead(benchmark::State& state)
{
    static const Home home;
    const std::string head = "find '" + (home.root / ".claude").string() +
                             "' -name '*.jsonl' -print0 | xargs -0 head -q -c " +
                             std::to_string(TarvikClaudeCodeReader::titleLimit) + " > /dev/null";
    double reading = 0, heading = 0;
    std::size_t chats = 0;
    for (auto _ : state) {
        reading += secondsOf([&] {
            const auto found = TarvikClaudeCodeReader::read(home.root);
            chats = 0;
            for (const auto& project : found.projects())
                chats += project.chats.size();
        });
        heading += secondsOf([&] {
            if (std::system(head.c_str()) != 0)
                std::abort();
        });
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["chats"] = static_cast<double>(chats);
    state.counters["reading_ms"] = reading * 1000 / static_cast<double>(state.iterations());
    state.counters["vs_head"] = reading / heading;
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_ClaudeCodeReadingVersusHead)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
