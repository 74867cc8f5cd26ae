// Reading the full-size chat library (about 20 MB of JSON) with each of simdjson's kernels that this
// processor runs, beside the kernel the application reads with when left alone.
//
// simdjson picks its kernel when first asked, by what the processor offers, and the library reading
// takes it from there: the outline's structural pass and each chat's parse run that kernel. Only the
// outline's walk over the found structure is compiled into this program, for the build's target
// (baseline x86-64, simdjson's "fallback"); it touches no byte that the structural pass has not
// already indexed, so its kernel barely counts. The runs below say so in numbers: the kernel the
// application picks is the fastest one listed.

#include "BigLibrary.hpp"
#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>
#include <string>

namespace {

const std::string& libraryText()
{
    static const std::string text = TarvikMacLibraryStore::encode(tarvik::bench::bigLibrary());
    return text;
}

// Reads the library with `kernel` as simdjson's kernel, or with the one simdjson picked by itself.
void readWith(benchmark::State& state, const simdjson::implementation* kernel)
{
    const std::string& text = libraryText();
    const simdjson::implementation* picked = simdjson::get_active_implementation();
    if (kernel)
        simdjson::get_active_implementation() = kernel;
    std::size_t chats = 0;
    for (auto _ : state)
        chats = TarvikMacLibrary::read(text, tarvik::Date{}).allChats().size();
    simdjson::get_active_implementation() = picked;
    if (chats != static_cast<std::size_t>(tarvik::bench::chatCount))
        state.SkipWithError("the library did not read whole");
    state.counters["MB"] = benchmark::Counter(static_cast<double>(state.iterations() * text.size()) / 1e6,
                                              benchmark::Counter::kIsRate);
    state.SetLabel(kernel ? kernel->name()
                          : picked->name() + " (picked at start; walk compiled for " +
                                simdjson::builtin_implementation()->name() + ")");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_LibraryRead/application", readWith, nullptr)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const simdjson::implementation* kernel : simdjson::get_available_implementations())
        if (kernel->supported_by_runtime_system())
            benchmark::RegisterBenchmark(("BM_LibraryRead/" + kernel->name()).c_str(), readWith, kernel)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
