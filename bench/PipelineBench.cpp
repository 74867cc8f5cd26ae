// A streamed reply through the whole pipeline (the reply call, the local backend in this process
// and a loopback provider replaying a recorded Anthropic stream of 200 text events) beside reading
// the same recording straight from the provider and decoding its events as the reply does, in one
// run. Reports the median time to the first text and to the end of the stream of each road, what
// the pipeline and the server add to each (targets: under 2 ms to the first text, under 5 % to the
// whole stream), the same whole-stream ratio when the events come 2 ms apart as a provider sends
// them, the share of the server alone (the build function's answer read and decoded the same way,
// without the reply call), the time from the first text to the end of each road, and the median
// time from cancelling a stalled reply to the call's end (target: under 100 ms). Last, the cost per
// streamed piece of replies of 1000, 4000 and 16000 pieces, whose text the caller puts together
// from the pieces as the live bubble does: each piece is handed over once, so the cost per piece
// stays flat as the reply grows.

#include "BenchSupport.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/RecordedStream.hpp"
#include "TarvikBackend/BackendServer.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikKit/Model/StreamDecoder.hpp"
#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tarvik::bench::median;
using tarvik::json::Value;

constexpr int textEvents = 200;
constexpr int runs = 25;
constexpr int cancels = 10;
constexpr int pacedRuns = 5;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A recorded Anthropic stream of many small text events, written once to a file.
std::filesystem::path writeRecording(const std::filesystem::path& folder, int events = textEvents)
{
    const auto event = [](const std::string& type, const Value& data) {
        return "event: " + type + "\ndata: " + tarvik::json::dump(data) + "\n\n";
    };
    std::string stream = event(
        "message_start",
        {{"type", "message_start"}, {"message", {{"usage", {{"input_tokens", 40}, {"output_tokens", 1}}}}}});
    stream += event(
        "content_block_start",
        {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    for (int index = 0; index < events; ++index)
        stream += event("content_block_delta",
                        {{"type", "content_block_delta"},
                         {"index", 0},
                         {"delta", {{"type", "text_delta"}, {"text", "word " + std::to_string(index) + " "}}}});
    stream += event(
        "message_delta",
        {{"type", "message_delta"}, {"delta", {{"stop_reason", "end_turn"}}}, {"usage", {{"output_tokens", events}}}});
    stream += event("message_stop", {{"type", "message_stop"}});
    const std::filesystem::path file = folder / ("long-" + std::to_string(events) + ".sse");
    std::ofstream(file, std::ios::binary) << stream;
    return file;
}

struct Timing {
    double firstText = 0;
    double whole = 0;
};

// Times one streamed answer: to its first text and to its end. Each event is decoded and its text
// put together as the reply call does, so that a read straight from the provider does the same work
// and what the pipeline adds is the road alone. An answer without text is said with its status and
// its start rather than timed, so that no figure is made of a refusal.
Timing timedRead(tarvik::http::Client& client, const tarvik::http::Request& request)
{
    const TarvikStreamDecoder& decoder = tarvik::wire::decoderOf(TarvikWireShape::anthropicMessages);
    const auto start = Clock::now();
    std::optional<Clock::time_point> first;
    std::string opening;
    std::string text;
    std::vector<TarvikStreamEvent> events;
    const tarvik::http::Response head = client.stream(
        request, {.onHead = {}, .onChunk = {}, .onLine = [&](std::string_view line) {
                      if (opening.size() < 300)
                          opening.append(line.substr(0, 300 - opening.size())).append("\n");
                      if (!line.starts_with("data:"))
                          return;
                      events.clear();
                      decoder.events(tarvik::text::trimmingSpacesAndTabs(line.substr(5)), events);
                      for (const TarvikStreamEvent& event : events) {
                          if (const auto* piece = std::get_if<TarvikStreamEvent::Text>(&event.value)) {
                              text += piece->text;
                              if (!first)
                                  first = Clock::now();
                          }
                      }
                  }});
    if (!first)
        throw std::runtime_error(request.url + " answered " + std::to_string(head.status) +
                                 " without streamed text: " + opening);
    return {milliseconds(*first - start), milliseconds(Clock::now() - start)};
}

Timing readDirectly(tarvik::http::Client& client, const std::string& url)
{
    return timedRead(client, {.method = "POST", .url = url, .body = "{}"});
}

// The build function's answer read raw, without the reply call: what the server alone adds. The
// body is an Anthropic one as the application writes it: the server refuses a body of no shape.
Timing readThroughServer(tarvik::http::Client& client, const std::string& url, const std::string& key,
                         const std::string& token)
{
    const Value envelope = {{"model", "claude-haiku-4-5-20251001"},
                            {"effort", nullptr},
                            {"stream", true},
                            {"body",
                             {{"max_tokens", 1024},
                              {"system", "You help."},
                              {"messages", {{{"role", "user"}, {"content", "Tell me a story"}}}}}}};
    return timedRead(client, {.method = "POST",
                              .url = url,
                              .headers = {{"apikey", key},
                                          {"Authorization", "Bearer " + token},
                                          {"content-type", "application/json"},
                                          {"accept", "text/event-stream"}},
                              .body = tarvik::json::dump(envelope)});
}

TarvikLinkTurn benchTurn()
{
    return {tarvik::Uuid::random(),
            tarvik::Uuid::random(),
            "",
            TarvikLinkTurn::Author::person,
            "Tell me a story",
            {},
            std::nullopt,
            std::nullopt};
}

Timing readThroughPipeline(const std::string& token, const TarvikMacChatRun::Connection& connection,
                           int events = textEvents)
{
    const auto start = Clock::now();
    std::optional<Clock::time_point> first;
    std::string shown;
    const TarvikMacReply reply = TarvikMacChatRun::reply({benchTurn()}, "You help.", "Claude Haiku 4.5", token,
                                                         {.partial =
                                                              [&](std::string_view piece, std::size_t at) {
                                                                  if (!first)
                                                                      first = Clock::now();
                                                                  shown.resize(at);
                                                                  shown += piece;
                                                              }},
                                                         {}, {}, connection);
    if (reply.output != events || shown != reply.text)
        throw std::runtime_error("the reply did not read the whole stream");
    return {milliseconds(*first - start), milliseconds(Clock::now() - start)};
}

} // namespace

int main()
{
    namespace backend = tarvik::backend;
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("tarvik-pipeline-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("TARVIK_HOME", home.c_str(), 1);
    const std::filesystem::path recording = writeRecording(home);

    tarvik::testing::LoopbackServer provider;
    tarvik::testing::replayRecording(provider, "/v1/messages", recording);

    std::mutex consoleMutex;
    std::string code;
    backend::BackendOptions options;
    options.port = 0;
    options.dataFolder = home / "backend";
    options.keys.anthropic = "bench-key";
    options.endpoints.anthropic = provider.url("/v1/messages");
    options.console = [&](const std::string& line) {
        std::lock_guard lock(consoleMutex);
        if (const auto at = line.find(": "); line.starts_with("Sign-in code for "))
            code = line.substr(at + 2);
    };
    backend::BackendServer server(options);
    setenv("TARVIK_BACKEND_URL", server.url().c_str(), 1);
    setenv("TARVIK_BACKEND_KEY", server.publishableKey().c_str(), 1);

    auto client = std::make_shared<tarvik::http::CurlHttpClient>();
    const std::string token = tarvik::bench::signInToBackend(*client, server.url(), server.publishableKey(),
                                                             "bench@example.org", [&] {
                                                                 std::lock_guard lock(consoleMutex);
                                                                 return code;
                                                             });
    backend::Store(options.dataFolder / "backend.sqlite3").execute("UPDATE wallets SET credits = 1000000");

    const TarvikMacChatRun::Connection connection{client,
                                                  [](std::chrono::milliseconds, std::stop_token) { return true; }};
    std::vector<double> directFirst, directWhole, serverFirst, serverWhole, pipelineFirst, pipelineWhole;
    std::vector<double> directAfterFirst, pipelineAfterFirst;
    const std::string buildURL = server.url() + "/functions/v1/build";
    readDirectly(*client, provider.url("/v1/messages"));
    readThroughPipeline(token, connection);
    for (int run = 0; run < runs; ++run) {
        const Timing direct = readDirectly(*client, provider.url("/v1/messages"));
        const Timing served = readThroughServer(*client, buildURL, server.publishableKey(), token);
        const Timing piped = readThroughPipeline(token, connection);
        serverFirst.push_back(served.firstText);
        serverWhole.push_back(served.whole);
        directFirst.push_back(direct.firstText);
        directWhole.push_back(direct.whole);
        pipelineFirst.push_back(piped.firstText);
        pipelineWhole.push_back(piped.whole);
        directAfterFirst.push_back(direct.whole - direct.firstText);
        pipelineAfterFirst.push_back(piped.whole - piped.firstText);
    }

    // Read once, so that no run reads the file while it is timed.
    const std::vector<std::string> recordedReply = tarvik::testing::recordedEvents(recording);
    // As a provider sends it: the same events 2 ms apart, fed while the reader waits.
    const auto paced = [&](const std::function<Timing()>& read) {
        auto feed = provider.stream("/v1/messages", {.contentType = "text/event-stream"});
        std::thread feeder([&] {
            for (const std::string& event : recordedReply) {
                feed->push(event);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            feed->finish();
        });
        const Timing timing = read();
        feeder.join();
        return timing;
    };
    std::vector<double> pacedDirect, pacedPipeline;
    for (int run = 0; run < pacedRuns; ++run) {
        pacedDirect.push_back(paced([&] { return readDirectly(*client, provider.url("/v1/messages")); }).whole);
        pacedPipeline.push_back(paced([&] { return readThroughPipeline(token, connection); }).whole);
    }
    tarvik::testing::replayRecording(provider, "/v1/messages", recording);

    std::vector<double> cancelling;
    for (int run = 0; run < cancels; ++run) {
        auto stalled = provider.stream("/v1/messages", {.contentType = "text/event-stream"});
        for (const std::string& event : recordedReply)
            if (event.find("message_stop") == std::string::npos)
                stalled->push(event);
        std::mutex mutex;
        std::condition_variable arrived;
        bool partial = false;
        std::stop_source stop;
        Clock::time_point cancelledAt;
        std::thread caller([&] {
            try {
                TarvikMacChatRun::reply({benchTurn()}, "You help.", "Claude Haiku 4.5", token,
                                        {.partial =
                                             [&](std::string_view, std::size_t) {
                                                 std::lock_guard lock(mutex);
                                                 partial = true;
                                                 arrived.notify_all();
                                             }},
                                        {}, stop.get_token(), connection);
            } catch (const std::exception&) {}
        });
        {
            std::unique_lock lock(mutex);
            arrived.wait(lock, [&] { return partial; });
        }
        cancelledAt = Clock::now();
        stop.request_stop();
        caller.join();
        cancelling.push_back(milliseconds(Clock::now() - cancelledAt));
        stalled->finish();
    }

    const double addedFirst = median(pipelineFirst) - median(directFirst);
    const double wholeRatio = median(pipelineWhole) / median(directWhole);
    const double perEvent = (median(pipelineWhole) - median(directWhole)) / (textEvents + 4) * 1000;
    std::printf("pipeline: %d text events, median of %d runs\n", textEvents, runs);
    std::printf("  first text: direct %.3f ms, through pipeline and server %.3f ms, added %.3f ms (target < 2 ms)\n",
                median(directFirst), median(pipelineFirst), addedFirst);
    std::printf("  whole stream: direct %.3f ms, through pipeline and server %.3f ms, ratio %.3f (target < 1.05)\n",
                median(directWhole), median(pipelineWhole), wholeRatio);
    std::printf("  added per event: %.1f us\n", perEvent);
    // What bounds the whole-stream ratio: the stream after its first text against what the first
    // text adds to it.
    std::printf("  after the first text: direct %.3f ms, through pipeline and server %.3f ms\n",
                median(directAfterFirst), median(pipelineAfterFirst));
    std::printf("  of which the server alone: first text %.3f ms, whole stream %.3f ms\n", median(serverFirst),
                median(serverWhole));
    std::printf("  events 2 ms apart: direct %.3f ms, through pipeline and server %.3f ms, ratio %.3f\n",
                median(pacedDirect), median(pacedPipeline), median(pacedPipeline) / median(pacedDirect));
    std::printf("  cancel to end: %.3f ms (target < 100 ms)\n", median(cancelling));

    std::printf("  cost per streamed piece, median of 5 runs:\n");
    std::vector<double> perPiece;
    for (const int pieces : {1000, 4000, 16000}) {
        tarvik::testing::replayRecording(provider, "/v1/messages", writeRecording(home, pieces));
        std::vector<double> wholes;
        for (int run = 0; run < 5; ++run)
            wholes.push_back(readThroughPipeline(token, connection, pieces).whole);
        perPiece.push_back(median(wholes) / pieces * 1000);
        std::printf("    %5d pieces: %.3f ms in all, %.2f us per piece\n", pieces, median(wholes), perPiece.back());
    }
    std::printf("  per piece at 16000 / at 1000: %.2f (linear: about 1)\n", perPiece.back() / perPiece.front());
    std::filesystem::remove_all(home);
    return 0;
}
