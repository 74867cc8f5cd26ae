// Searching a 4 MB source tree's worth of lines the way file search does (split into lines, one
// compiled expression reused per line), and counting characters of mixed-script text. Reading
// inline markdown of 100 KB, prose and hostile runs alike, in time linear in its size.

#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"

#include <benchmark/benchmark.h>

namespace {

std::string sourceText(bool withAccents)
{
    std::string text;
    for (int line = 0; text.size() < 4'000'000; ++line) {
        text += "    let value" + std::to_string(line) + " = compute(input, limit: " + std::to_string(line % 97) + ")";
        if (withAccents && line % 5 == 0)
            text += " // r\xC3\xA9sum\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve \xF0\x9F\x98\x80";
        text += line % 50 == 0 ? "\r\n" : "\n";
    }
    return text;
}

void searchLines(benchmark::State& state, const char* pattern, bool withAccents)
{
    const std::string text = sourceText(withAccents);
    tarvik::text::Regex regex(pattern);
    for (auto _ : state) {
        std::size_t hits = 0;
        for (std::string_view line : tarvik::text::lines(text))
            hits += regex.containsMatch(line) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SearchLiteralAscii(benchmark::State& state)
{
    searchLines(state, "limit: 42\\)", false);
}
void BM_SearchLiteralUnicode(benchmark::State& state)
{
    searchLines(state, "limit: 42\\)", true);
}
void BM_SearchClassesUnicode(benchmark::State& state)
{
    searchLines(state, "value\\d+7 = \\w+\\(", true);
}

void BM_GraphemeCount(benchmark::State& state)
{
    const std::string text = sourceText(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvik::text::graphemeCount(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_PrefixOfLongText(benchmark::State& state)
{
    const std::string text = sourceText(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvik::text::prefix(text, 400));
}

// 100 KB made of one piece repeated: prose, then the runs that once took seconds.
void BM_InlineMarkdown(benchmark::State& state)
{
    const char* pieces[] = {"Some *styled* text with `code`, a [link](https://x.test) and **bold** words. ",
                            "[",
                            "*_",
                            "[a](",
                            "`",
                            "<a",
                            "**a*"};
    const std::string piece = pieces[state.range(0)];
    std::string text;
    while (text.size() < 100'000)
        text += piece;
    if (piece == "`") // runs of every length up to the size, none closing another
        for (std::size_t length = 1; text.size() < 200'000; ++length)
            text += std::string(length, '`') + "a";
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvik::InlineMarkdown::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_SearchLiteralAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLiteralUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchClassesUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphemeCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefixOfLongText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InlineMarkdown)
    ->ArgName("prose_brackets_stars_links_ticks_angles_nested")
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
