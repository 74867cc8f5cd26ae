// A running app whose collection holds 1,000 rows (the pet clinic below): creating its store from
// the saved rows, as the preview does each time the app is opened. Goal: at most 20 ms.

#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// One collection of `rows` pets, each with a name, a breed, a visit count and a done flag.
TarvikAppDocument clinicWithRows(int rows)
{
    TarvikAppDocument document;
    document.name = "Clinic";
    std::vector<TarvikRow> records;
    for (int index = 0; index < rows; ++index)
        records.push_back({{"name", TarvikValue::text("Pet " + std::to_string(index))},
                           {"breed", TarvikValue::text(index % 2 ? "Beagle" : "Tabby")},
                           {"visits", TarvikValue::number(index % 7)},
                           {"done", TarvikValue::flag(index % 3 == 0)}});
    document.collections = {{"pets", {{"name", "text"}, {"done", "flag"}}, std::move(records), false}};
    document.initialState = {{"filter", TarvikValue::text("all")}};
    return document;
}

void createStoreWithSavedRows(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvik-bench-" + tarvik::Uuid::random().string());
    ::setenv("TARVIK_HOME", home.c_str(), 1);
    const TarvikAppDocument document = clinicWithRows(1000);
    {
        TarvikAppStore first(document);
        first.save();
    }
    tarvik::BackgroundSaver::shared().flush();
    for (auto _ : state) {
        // Each store reads the suite's file afresh: no other handle keeps it in memory.
        TarvikAppStore store(document);
        benchmark::DoNotOptimize(store.collections.peek().size());
    }
    std::filesystem::remove_all(home);
}

BENCHMARK(createStoreWithSavedRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
