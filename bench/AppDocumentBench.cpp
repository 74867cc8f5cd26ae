// Reading, writing, copying, comparing and repairing a large app document (BigAppDocument.hpp),
// each beside the JSON layer's own parse and dump of the same text, the yardsticks of the goals:
// a read at most 3x parse, encoded at most 3x dumpPretty, a copy at most 0.1x a read, equality at
// most 1x a read, and a repair of 20 faults at most 25x a plain read. "peak_MB" beside "text_MB"
// is this process's peak resident size after reading.

#include "Support/BigAppDocument.hpp"

#include "TarvikServices/AppDocument/DocumentRepair.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

namespace json = tarvik::json;

const std::string& documentText()
{
    static const std::string text = tarvik::testing::bigAppDocument().encoded();
    return text;
}

void parseText(benchmark::State& state)
{
    const std::string& text = documentText();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
}

void readDocument(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::decode<TarvikAppDocument>(json::parse(documentText())));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["text_MB"] = static_cast<double>(documentText().size()) / (1024 * 1024);
}

void dumpParsedTree(benchmark::State& state)
{
    const json::Value tree = json::parse(documentText());
    for (auto _ : state)
        benchmark::DoNotOptimize(json::dumpPretty(tree));
}

void encodeDocument(benchmark::State& state)
{
    const auto document = json::decode<TarvikAppDocument>(json::parse(documentText()));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.encoded());
}

void copyDocument(benchmark::State& state)
{
    const auto document = json::decode<TarvikAppDocument>(json::parse(documentText()));
    for (auto _ : state) {
        TarvikAppDocument copy = document;
        benchmark::DoNotOptimize(copy);
    }
}

void compareDocuments(benchmark::State& state)
{
    const auto first = json::decode<TarvikAppDocument>(json::parse(documentText()));
    const auto second = json::decode<TarvikAppDocument>(json::parse(documentText()));
    for (auto _ : state)
        benchmark::DoNotOptimize(first == second);
}

void repairTwentyFaults(benchmark::State& state)
{
    const std::string faulty = tarvik::testing::withTwentyFaults(
        json::decode<TarvikAppDocument>(json::parse(documentText())));
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikDocumentRepair::decode(faulty));
}

BENCHMARK(parseText)->Unit(benchmark::kMillisecond);
BENCHMARK(readDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(dumpParsedTree)->Unit(benchmark::kMillisecond);
BENCHMARK(encodeDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(copyDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(compareDocuments)->Unit(benchmark::kMillisecond);
BENCHMARK(repairTwentyFaults)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
