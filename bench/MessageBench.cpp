// Sending one message in a library of 2,000 chats: how long the window's thread is held, from the
// question to the end of its reply, with every change the message makes to the library saved
// through the background saver. Nobody is signed in, so the reply ends at once with its note; what
// is measured is the model's own work on the main thread (filing the question, opening and ending
// the reply, marking the chat read), never the waiting between. Target: under 8 ms in all.

#include "BenchSupport.hpp"
#include "BigLibrary.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/MainQueue.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_SendOneMessage(benchmark::State& state)
{
    std::string pattern = (fs::temp_directory_path() / "tarvik-message-bench-XXXXXX").string();
    const fs::path home = ::mkdtemp(pattern.data());
    ::setenv("TARVIK_HOME", home.c_str(), 1);
    ::setenv("TARVIK_SECRETS", "file", 1);
    const TarvikMacLibrary library = tarvik::bench::bigLibrary();
    const fs::path file = home / "scratch" / "library.json";
    TarvikMacLibraryStore::save(library, file);
    auto& queue = tarvik::MainQueue::shared();
    auto model = std::make_unique<TarvikMacModel>(file, file.parent_path());
    model->open(library.folders[3].chats[7].id);
    queue.drain();

    std::vector<double> held;
    for (auto _ : state) {
        const auto asked = Clock::now();
        model->ask("How did the build go?", "orb");
        Clock::duration busy = Clock::now() - asked;
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        while ((model->live.peek() && !model->live.peek()->failure) && Clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const auto drained = Clock::now();
            if (queue.drain() > 0)
                busy += Clock::now() - drained;
        }
        held.push_back(milliseconds(busy));
        state.SetIterationTime(std::chrono::duration<double>(busy).count());
        // The note of the signed-out reply goes before the next question.
        model->clearFailure();
        queue.drain();
    }
    const double middle = tarvik::bench::median(held);
    state.counters["window_ms"] = middle;
    std::printf("  one message in %d chats holds the window's thread %.2f ms (median; target < 8 ms)\n",
                tarvik::bench::chatCount, middle);
    model.reset();
    tarvik::BackgroundSaver::shared().flush();
    fs::remove_all(home);
}

} // namespace

BENCHMARK(BM_SendOneMessage)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
