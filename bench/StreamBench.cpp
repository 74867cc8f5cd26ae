// Assembling a recorded 10 MB answer stream of each provider format into one reply, beside the
// time it takes merely to split the same bytes into lines. CPU time per MB is reported as the
// counter "s/MB"; the assembly aims to cost no more than three times the line split. A last case
// reads one 10 MB event arriving in 4 KB chunks, which costs as much per MB as many small events
// when only new bytes are looked at.

#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/EventStreamReader.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikKit/Model/StreamedAnswer.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A lower bound: recordedStream appends whole events until it is reached, so a stream ends
// slightly above it, and report is given the real length.
constexpr std::size_t streamSize = 10 * 1024 * 1024;
constexpr std::size_t chunkSize = 16 * 1024; // what a network read typically hands over

// The values double as benchmark arguments and as indexes into the array in streamOf, so a
// reordering has to be matched there and in the argument label at the registrations.
enum Format { anthropic, openAI, gemini };

// Text pieces of a few words, with now and then a tool call whose arguments come in fragments.
std::string recordedStream(Format format)
{
    // These pieces are pasted into JSON strings as they stand, so they must hold nothing that JSON
    // would need escaped.
    const std::string words[] = {"The build ", "passes on ", "the second ", "try, and ", "the tests ", "cover it. "};
    std::string stream;
    std::size_t n = 0;
    while (stream.size() < streamSize) {
        const std::string& piece = words[n % 6];
        // One event number in fifty is a call: 49, 99, 149 and so on.
        const bool call = n % 50 == 49;
        const std::string id = std::to_string(n);
        switch (format) {
        case anthropic:
            // The event number serves as the block index. The first call gets 49, so a call never
            // shares index 0 with the text deltas below.
            if (call) {
                stream += "event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":" + id +
                          ",\"content_block\":{\"type\":\"tool_use\",\"id\":\"toolu_" + id +
                          "\",\"name\":\"read_file\",\"input\":{}}}\n\n";
                // The backslashes survive into the stream as JSON escapes. Once decoded and
                // joined, the three fragments read {"path": "src/main.c"}; neither of the first
                // two is valid JSON alone.
                for (const char* fragment : {"{\\\"pa", "th\\\": \\\"src/", "main.c\\\"}"})
                    stream += "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":" + id +
                              ",\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"" + fragment + "\"}}\n\n";
            } else {
                stream += "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{"
                          "\"type\":\"text_delta\",\"text\":\"" +
                          piece + "\"}}\n\n";
            }
            break;
        case openAI:
            if (call) {
                // The opening chunk carries the id and name with empty arguments. The fragments
                // after it repeat just the index, which is what ties them to this call.
                stream += "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,"
                          "\"delta\":{\"tool_calls\":[{\"index\":" +
                          id + ",\"id\":\"call_" + id +
                          "\",\"type\":\"function\",\"function\":{\"name\":\"read_file\",\"arguments\":\"\"}}]},"
                          "\"finish_reason\":null}]}\n\n";
                for (const char* fragment : {"{\\\"pa", "th\\\": \\\"src/", "main.c\\\"}"})
                    stream += "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"choices\":[{"
                              "\"index\":0,\"delta\":{\"tool_calls\":[{\"index\":" +
                              id + ",\"function\":{\"arguments\":\"" + fragment +
                              "\"}}]},\"finish_reason\":null}]}\n\n";
            } else {
                stream += "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"created\":1733000000,"
                          "\"model\":\"gpt-5\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" +
                          piece + "\"},\"finish_reason\":null}]}\n\n";
            }
            break;
        case gemini:
            // Here a call arrives whole, its arguments a JSON object rather than string fragments.
            // Events in this format end in CRLF pairs, where the other two use bare newlines.
            if (call)
                stream += "data: {\"candidates\":[{\"content\":{\"parts\":[{\"functionCall\":{\"name\":\"read_file\","
                          "\"args\":{\"path\":\"src/main.c\"}}}],\"role\":\"model\"},\"index\":0}]}\r\n\r\n";
            else
                stream += "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"" + piece +
                          "\"}],\"role\":\"model\"},\"index\":0}],\"usageMetadata\":{\"promptTokenCount\":8,"
                          "\"candidatesTokenCount\":" +
                          id + "}}\r\n\r\n";
            break;
        }
        ++n;
    }
    return stream;
}

const std::string& streamOf(Format format)
{
    // All three streams are built on the first call, whichever format is asked for. The benchmarks
    // call this before their timed loop, so generation stays out of the figures.
    static const std::string streams[] = {recordedStream(anthropic), recordedStream(openAI), recordedStream(gemini)};
    return streams[format];
}

std::unique_ptr<TarvikStreamDecoder> decoderOf(Format format)
{
    switch (format) {
    case anthropic: return std::make_unique<TarvikAnthropicStream>();
    case openAI: return std::make_unique<TarvikOpenAIStream>();
    case gemini: break;
    }
    return std::make_unique<TarvikGeminiStream>();
}

void report(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // The rate divides the megabytes by the measured time and the inversion flips it. For example,
    // 10 iterations over 10 MB in 2 s give 50 MB/s, reported as 0.02 s/MB.
    state.counters["s/MB"] = benchmark::Counter(static_cast<double>(state.iterations()) * bytes / (1024.0 * 1024.0),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void splitLines(benchmark::State& state)
{
    const std::string& stream = streamOf(static_cast<Format>(state.range(0)));
    for (auto _ : state) {
        std::size_t lines = 0;
        for (std::size_t at = 0; at < stream.size(); at += chunkSize) {
            const std::string_view chunk = std::string_view(stream).substr(at, chunkSize);
            const char* next = chunk.data();
            const char* end = chunk.data() + chunk.size();
            // At the end of a chunk the length is zero or no newline is left, so the search
            // returns null. A line that spans two chunks is not joined, but its newline is still
            // counted once.
            while (const void* found = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
                benchmark::DoNotOptimize(std::string_view(next, static_cast<const char*>(found) - next));
                next = static_cast<const char*>(found) + 1;
                ++lines;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    report(state, stream.size());
}

void assemble(benchmark::State& state)
{
    const Format format = static_cast<Format>(state.range(0));
    const std::string& stream = streamOf(format);
    const auto decoder = decoderOf(format);
    for (auto _ : state) {
        TarvikStreamedAnswer answer(*decoder);
        // Cuts fall every 16 KiB regardless of content, so an event may be split anywhere, even
        // inside a JSON string.
        for (std::size_t at = 0; at < stream.size(); at += chunkSize)
            answer.accept(std::string_view(stream).substr(at, chunkSize));
        // Taking the reply inside the loop makes its cost part of the measured time.
        benchmark::DoNotOptimize(answer.assembler().reply());
    }
    report(state, stream.size());
}

void readOneLargeEvent(benchmark::State& state)
{
    // The blank line that completes the event lies in the last chunk. The stream is 10,485,779
    // bytes, or 2,560 full chunks plus 19 bytes; rescanning from the start at each chunk would
    // read about 13 GB per iteration.
    const std::string stream = "data: {\"text\":\"" + std::string(streamSize, 'a') + "\"}\n\n";
    constexpr std::size_t smallChunk = 4 * 1024;
    for (auto _ : state) {
        TarvikEventStreamReader reader;
        std::size_t payloads = 0;
        for (std::size_t at = 0; at < stream.size(); at += smallChunk)
            payloads += reader.accept(std::string_view(stream).substr(at, smallChunk)).size();
        benchmark::DoNotOptimize(payloads);
    }
    report(state, stream.size());
}

} // namespace

BENCHMARK(splitLines)->ArgName("anthropic_openai_gemini")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(assemble)->ArgName("anthropic_openai_gemini")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(readOneLargeEvent)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
