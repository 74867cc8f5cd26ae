// The speculative dictation policy's two questions on a transcript of 20,000 words, beside counting
// the characters of the same text: each question reads the transcript in one linear pass and
// allocates nothing per word, so it costs at most three character counts. Measured on plain
// English and on a transcript with accents, dashes and combining marks, with the armed text
// three words shorter, as a long dictation leaves it.

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/PhoneStart/SpeculatePolicy.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int transcriptWords = 20'000;

std::string speculateTranscript(bool accented, int words)
{
    static const char* const plain[] = {"book", "a", "table", "for", "two", "at", "seven", "tonight", "please"};
    static const char* const marked[] = {
        "r\xC3\xA9serve", "cafe\xCC\x81", "\xE2\x80\x94", "na\xC3\xAFve", "table", "for", "two", "\xC3\xA0", "sept"};
    std::string text;
    for (int word = 0; word < words; ++word) {
        if (word > 0)
            text += word % 13 == 0 ? "\n" : " ";
        text += (accented ? marked : plain)[word % 9];
    }
    return text;
}

void speculateGraphemes(benchmark::State& state, bool accented)
{
    const std::string transcript = speculateTranscript(accented, transcriptWords);
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvik::text::graphemeCount(transcript));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transcript.size()));
}

// Idle after a finished request, so every test of `shouldArm` is made.
void speculateShouldArm(benchmark::State& state, bool accented)
{
    const std::string transcript = speculateTranscript(accented, transcriptWords);
    TarvikSpeculatePolicy policy;
    policy.didArm(speculateTranscript(accented, transcriptWords - 3));
    policy.didFinishInFlight();
    for (auto _ : state)
        benchmark::DoNotOptimize(policy.shouldArm(transcript, 60));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transcript.size()));
}

void speculateShouldQueueRefine(benchmark::State& state, bool accented)
{
    const std::string transcript = speculateTranscript(accented, transcriptWords);
    TarvikSpeculatePolicy policy;
    policy.didArm(speculateTranscript(accented, transcriptWords - 3));
    for (auto _ : state)
        benchmark::DoNotOptimize(policy.shouldQueueRefine(transcript));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transcript.size()));
}

void BM_GraphemeCountPlain(benchmark::State& state)
{
    speculateGraphemes(state, false);
}
void BM_ShouldArmPlain(benchmark::State& state)
{
    speculateShouldArm(state, false);
}
void BM_ShouldQueueRefinePlain(benchmark::State& state)
{
    speculateShouldQueueRefine(state, false);
}
void BM_GraphemeCountAccented(benchmark::State& state)
{
    speculateGraphemes(state, true);
}
void BM_ShouldArmAccented(benchmark::State& state)
{
    speculateShouldArm(state, true);
}
void BM_ShouldQueueRefineAccented(benchmark::State& state)
{
    speculateShouldQueueRefine(state, true);
}

} // namespace

BENCHMARK(BM_GraphemeCountPlain);
BENCHMARK(BM_ShouldArmPlain);
BENCHMARK(BM_ShouldQueueRefinePlain);
BENCHMARK(BM_GraphemeCountAccented);
BENCHMARK(BM_ShouldArmAccented);
BENCHMARK(BM_ShouldQueueRefineAccented);

BENCHMARK_MAIN();
