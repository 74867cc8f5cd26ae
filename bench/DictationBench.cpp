// Dictation: the local recogniser keeps up with speech on one core, and the audio thread only hands
// each buffer on.

#include "Support/SpokenPhrase.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/SpeechRecognizer.hpp"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

// Ten seconds of audio: the test phrase again and again with a little silence between.
std::vector<std::int16_t> tenSecondsOfThePhrase()
{
    const tarvik::testing::TempFolder folder;
    const auto phrase = tarvik::testing::SpokenPhrase::make(folder.path());
    if (phrase.samples.empty()) {
        std::fprintf(stderr, "no spoken phrase: %s\n", phrase.missing.c_str());
        return {};
    }
    std::vector<std::int16_t> audio;
    while (audio.size() < 10 * 16000) {
        audio.insert(audio.end(), phrase.samples.begin(), phrase.samples.end());
        audio.insert(audio.end(), 4000, 0);
    }
    audio.resize(10 * 16000);
    return audio;
}

// Feeds `audio` as the capture would and waits for the final result.
std::string decode(tarvik::SpeechRecognizer& recognizer, const std::vector<std::int16_t>& audio)
{
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<std::string> final;
    const auto request = recognizer.makeRequest(true);
    const auto task = recognizer.recognitionTask(
        request, [&](std::optional<std::string> text, bool isFinal, std::optional<tarvik::SpeechError> error) {
            if (!isFinal && !error)
                return;
            std::lock_guard lock(mutex);
            final = error ? "error: " + error->message : text.value_or("");
            ended.notify_all();
        });
    const std::span<const std::int16_t> all(audio);
    for (std::size_t at = 0; at < all.size(); at += 1024)
        request->append(all.subspan(at, std::min<std::size_t>(1024, all.size() - at)));
    request->endAudio();
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return final.has_value(); });
    return *final;
}

void BM_RecognizerDecodesTenSecondsOfSpeech(benchmark::State& state)
{
    const auto recognizer = tarvik::speechRecognizer("en_US");
    const auto audio = tenSecondsOfThePhrase();
    if (!recognizer || audio.empty()) {
        state.SkipWithError(tarvik::speechModelMissing().value_or("no spoken phrase").c_str());
        return;
    }
    decode(*recognizer, std::vector<std::int16_t>(1024, 0)); // loads the model once
    std::string heard;
    // The decoder works on one thread: the processor time it takes is its time on one core, whatever
    // else the machine runs meanwhile.
    const std::clock_t started = std::clock();
    for (auto _ : state)
        heard = decode(*recognizer, audio);
    state.counters["cpu_seconds"] = benchmark::Counter(double(std::clock() - started) / CLOCKS_PER_SEC,
                                                       benchmark::Counter::kAvgIterations);
    state.SetLabel(heard.substr(0, 40));
}
BENCHMARK(BM_RecognizerDecodesTenSecondsOfSpeech)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// What the audio thread does with one 1,024-frame buffer: append it to the recognition's request.
void BM_AudioThreadHandsOnABuffer(benchmark::State& state)
{
    const auto recognizer = tarvik::speechRecognizer("en_US");
    if (!recognizer) {
        state.SkipWithError(tarvik::speechModelMissing().value_or("no recogniser").c_str());
        return;
    }
    const std::vector<std::int16_t> buffer(1024, 300);
    auto request = recognizer->makeRequest(true);
    std::size_t appended = 0;
    for (auto _ : state) {
        // A request takes a minute of audio at most; a fresh one keeps every append a real one.
        if (++appended * 1024 >= tarvik::SpeechAudioRequest::maximumSamples) {
            state.PauseTiming();
            request = recognizer->makeRequest(true);
            appended = 0;
            state.ResumeTiming();
        }
        request->append(buffer);
    }
}
BENCHMARK(BM_AudioThreadHandsOnABuffer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
