// Peak memory of the readers that once took gigabytes for 50 MB of hostile input: the secret
// scanner on one 50 MB line, tool-call arguments of 50 MB of "[", the lines of 50 MB of CR, and
// inline markdown of 10 MB of "*_" and of 10 MB of ordinary markdown (target for both: a rise of
// at most twice the input), and the process runner gathering 100 MB of a command's output
// (where the output itself is the least it can take). Each reader runs in a child process of its own, which builds
// the input first; the figure is how far the child's peak resident size rose above what it held
// before the reader ran.

#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Text.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t inputBytes = 50'000'000;
constexpr std::size_t markdownBytes = 10'000'000;

// `size` bytes of `piece` repeated.
std::string repeated(std::string_view piece, std::size_t size)
{
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

// The peak resident size of this process so far, in bytes.
std::int64_t peakResidentBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

// How many bytes the reader's run raised the peak by, measured in a child so that no earlier run
// has raised the peak already; -1 when the child failed.
std::int64_t peakRiseInChild(const std::function<std::string()>& makeInput,
                             const std::function<void(const std::string&)>& reader)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string input = makeInput();
        const std::int64_t before = peakResidentBytes();
        reader(input);
        const std::int64_t rise = peakResidentBytes() - before;
        const bool written = ::write(channel[1], &rise, sizeof rise) == static_cast<ssize_t>(sizeof rise);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::int64_t rise = -1;
    if (child < 0 || ::read(channel[0], &rise, sizeof rise) != static_cast<ssize_t>(sizeof rise))
        rise = -1;
    ::close(channel[0]);
    int status = 0;
    if (child > 0 && (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
        rise = -1;
    return rise;
}

void peakMemory(benchmark::State& state, std::string_view piece, std::size_t size,
                const std::function<void(const std::string&)>& reader)
{
    std::int64_t rise = 0;
    for (auto _ : state)
        rise = peakRiseInChild([&] { return repeated(piece, size); }, reader);
    if (rise < 0) {
        state.SkipWithError("the reader's child process failed");
        return;
    }
    state.counters["input_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_rise_MB"] = static_cast<double>(rise) / 1e6;
    // The peak above the input, per byte of input: a small constant when the reader is bounded.
    state.counters["rise_per_input_byte"] = static_cast<double>(rise) / static_cast<double>(size);
}

void peakMemory(benchmark::State& state, char fill, const std::function<void(const std::string&)>& reader)
{
    peakMemory(state, std::string_view(&fill, 1), inputBytes, reader);
}

void BM_SecretScanOfOneLongLine(benchmark::State& state)
{
    peakMemory(state, 'a',
               [](const std::string& input) { benchmark::DoNotOptimize(TarvikSecretScanner::scan(input)); });
}
BENCHMARK(BM_SecretScanOfOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SecretRedactionOfOneLongLine(benchmark::State& state)
{
    peakMemory(state, 'a',
               [](const std::string& input) { benchmark::DoNotOptimize(TarvikSecretScanner::redact(input)); });
}
BENCHMARK(BM_SecretRedactionOfOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ArgumentsOfOpenBrackets(benchmark::State& state)
{
    peakMemory(state, '[', [](const std::string& input) {
        benchmark::DoNotOptimize(tarvik::wire::argumentsObject(input));
        benchmark::DoNotOptimize(tarvik::json::parseOrNothing(input));
    });
}
BENCHMARK(BM_ArgumentsOfOpenBrackets)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LinesOfCarriageReturns(benchmark::State& state)
{
    peakMemory(state, '\r', [](const std::string& input) {
        std::size_t count = 0;
        for (std::string_view line : tarvik::text::lines(input))
            count += line.empty() ? 1 : 0;
        benchmark::DoNotOptimize(count);
    });
}
BENCHMARK(BM_LinesOfCarriageReturns)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InlineMarkdownOfStarsAndUnderscores(benchmark::State& state)
{
    peakMemory(state, "*_", markdownBytes,
               [](const std::string& input) { benchmark::DoNotOptimize(tarvik::InlineMarkdown::parse(input)); });
}
BENCHMARK(BM_InlineMarkdownOfStarsAndUnderscores)->Unit(benchmark::kMillisecond)->Iterations(1);

// About one styled run per eight bytes: the runs handed back take most of the peak.
void BM_InlineMarkdownOfProse(benchmark::State& state)
{
    peakMemory(state, "Some *styled* text with `code`, a [link](https://x.test) and **bold** words. ", markdownBytes,
               [](const std::string& input) { benchmark::DoNotOptimize(tarvik::InlineMarkdown::parse(input)); });
}
BENCHMARK(BM_InlineMarkdownOfProse)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100 MB, and 68 MB: just past a power of two, where a string that doubles holds most twice.
void BM_CommandOutput(benchmark::State& state)
{
    const auto outputBytes = static_cast<std::size_t>(state.range(0)) * 1'000'000;
    std::int64_t rise = 0;
    for (auto _ : state)
        rise = peakRiseInChild(
            [] { return std::string(); },
            [&](const std::string&) {
                tarvik::Process::Options options;
                options.arguments = {"/usr/bin/head", "-c", std::to_string(outputBytes), "/dev/zero"};
                if (tarvik::Process::run(options).output.size() != outputBytes)
                    ::_exit(1);
            });
    if (rise < 0) {
        state.SkipWithError("the command's output did not arrive whole");
        return;
    }
    state.counters["output_MB"] = static_cast<double>(outputBytes) / 1e6;
    state.counters["peak_rise_MB"] = static_cast<double>(rise) / 1e6;
    // The peak over the output's own size: 1 when it is never held twice.
    state.counters["peak_per_output_byte"] = static_cast<double>(rise) / static_cast<double>(outputBytes);
}
BENCHMARK(BM_CommandOutput)->ArgName("MB")->Arg(100)->Arg(68)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
