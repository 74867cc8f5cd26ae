/*
 * Kills a child process while it saves, round after round, and checks that the file still reads as
 * one of two whole libraries. The child is this same executable started with saveLoopFlag; it
 * writes its process id and then a line for each finished save, and the parent kills it from the
 * output callback. The rounds share one file, so each starts from what the last kill left.
 */
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/Process.hpp"

#include "SaveLoop.hpp"
#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <random>

namespace {

// Runs the saving child and kills it with SIGKILL right after its `saves`-th completed save, so
// that the kill lands somewhere inside the next one.
tarvik::Process::Result killDuringSave(const std::filesystem::path& file, int saves)
{
    tarvik::Process::Options options;
    options.arguments = {std::filesystem::read_symlink("/proc/self/exe").string(), saveLoopFlag, file.string()};
    options.timeout = std::chrono::seconds(60);
    std::string output;
    pid_t child = 0;
    int seen = 0;
    options.onOutput = [&](std::string_view chunk) {
        output += chunk;
        std::size_t end;
        // A chunk may end in the middle of a line, so only text up to a newline is taken and the
        // rest waits for the next chunk.
        while ((end = output.find('\n')) != std::string::npos) {
            const std::string line = output.substr(0, end);
            output.erase(0, end + 1);
            // The first line is the child's process id; zero means it has not come yet.
            if (child == 0)
                child = static_cast<pid_t>(std::stol(line));
            else if (line == "saved" && ++seen == saves)
                ::kill(child, SIGKILL);
        }
    };
    return tarvik::Process::run(options);
}

TEST(MacLibraryStore, KilledSavesLeaveAWholeLibrary)
{
    tarvik::testing::TempFolder folder;
    const auto file = folder / "library.json";
    const TarvikMacLibrary old = saveLoopLibrary(0);
    const TarvikMacLibrary changed = saveLoopLibrary(1);
    const unsigned seed = std::random_device{}();
    // The seed is printed on failure so that the same kill counts can be drawn again.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> saves(1, 4);
    for (int round = 0; round < 30; ++round) {
        const auto result = killDuringSave(file, saves(random));
        ASSERT_EQ(result.signal, SIGKILL) << "seed " << seed << ", round " << round;
        const auto reading = TarvikMacLibraryStore::read(file);
        ASSERT_FALSE(reading.unreadable) << "seed " << seed << ", round " << round;
        ASSERT_TRUE(reading.losses.empty());
        ASSERT_TRUE(reading.library == old || reading.library == changed) << "seed " << seed << ", round " << round;
    }
}

} // namespace
