// The app builder's readers beside one strict parse of the same text, the yardstick of the goals:
// the document check of the large app document (BigAppDocument.hpp) at most 0.5x reading it; the
// reading of a 512 KiB builder reply (a large document and twenty files) at most 3x parsing it; a
// 256 KiB Anthropic stream delivered in 20-byte pieces at most 5x parsing its final text, read as a
// build (the name revealed while it streams) and as a tool reply (its body shown while it streams).
// The pure readers of the text so far, reading everything again per piece, are measured beside
// the readers that keep their place, to show what keeping it is worth, and the streams are read
// with no callback as well, to show what reading the events alone costs, and with every event read
// into a JSON tree, to show what reading the text pieces without one is worth.

#include "Support/BigAppDocument.hpp"

#include "TarvikKit/Usage/TokenMeter.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Builder/LineCutter.hpp"
#include "TarvikServices/Builder/PartialEnvelope.hpp"
#include "TarvikServices/Builder/ReplyDecoding.hpp"
#include "TarvikServices/Builder/StreamReading.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

namespace json = tarvik::json;

const std::string& bigDocumentText()
{
    static const std::string text = tarvik::testing::bigAppDocument().encoded();
    return text;
}

// A builder reply of 512 KiB: a thought, a plan, a document as large as fits beside twenty files of
// about 5 KiB each.
const std::string& largeReply()
{
    static const std::string text = [] {
        auto document = tarvik::testing::bigAppDocument();
        document.collections.resize(1);
        document.collections[0].records->resize(200);
        json::Value files = json::Value::array();
        for (int index = 0; index < 20; ++index) {
            std::string contents;
            while (contents.size() < 5 * 1024)
                contents += "func step" + std::to_string(contents.size()) + "() { print(\"done \\(value)\") }\n";
            files.push_back({{"path", "Sources/App/File" + std::to_string(index) + ".swift"}, {"contents", contents}});
        }
        const auto reply = [&] {
            return json::dump(json::Value{{"thought", "A large app with many screens, each one full of parts."},
                                          {"plan", {"Lay out the screens", "Seed the collections", "Write the files"}},
                                          {"document", json::parse(document.encoded())},
                                          {"files", files}});
        };
        while (reply().size() > 512 * 1024 && document.screens.size() > 1)
            document.screens.pop_back();
        return reply();
    }();
    return text;
}

void parseBigDocument(benchmark::State& state)
{
    bigDocumentText();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(bigDocumentText()));
}

void readBigDocument(benchmark::State& state)
{
    bigDocumentText();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::decode<TarvikAppDocument>(json::parse(bigDocumentText())));
}

void checkBigDocument(benchmark::State& state)
{
    const auto document = json::decode<TarvikAppDocument>(json::parse(bigDocumentText()));
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikDocumentCheck::run(document));
}

void parseLargeReply(benchmark::State& state)
{
    largeReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(largeReply()));
    state.counters["reply_KiB"] = static_cast<double>(largeReply().size()) / 1024;
}

void decodeLargeReply(benchmark::State& state)
{
    largeReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tarvik::builderReply::decodeResult(largeReply(), "a large app", TarvikPlatform::ios, ""));
}

constexpr std::size_t streamSize = 256 * 1024;

// A reply as Anthropic streams it: a few thinking pieces, then the reply text in pieces of 80 bytes.
std::string anthropicStream(const std::string& reply)
{
    const auto event = [](const json::Value& delta) {
        return "event: content_block_delta\ndata: " +
               json::dump(json::Value{{"type", "content_block_delta"}, {"index", 0}, {"delta", delta}}) + "\n\n";
    };
    std::string stream = "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"usage\":"
                         "{\"input_tokens\":40,\"output_tokens\":1}}}\n\n";
    for (int piece = 0; piece < 4; ++piece)
        stream += event(
            {{"type", "thinking_delta"}, {"thinking", "Thinking about the app, part " + std::to_string(piece) + ". "}});
    // Pieces cut on whole characters, as the provider sends them.
    for (std::size_t at = 0; at < reply.size();) {
        std::size_t end = std::min(at + 80, reply.size());
        while (end < reply.size() && (static_cast<unsigned char>(reply[end]) & 0xC0) == 0x80)
            ++end;
        stream += event({{"type", "text_delta"}, {"text", reply.substr(at, end - at)}});
        at = end;
    }
    stream += "event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},"
              "\"usage\":{\"output_tokens\":9000}}\n\n";
    return stream;
}

// A build reply whose stream is 256 KiB: the envelope of a document with as many screens as fit.
const std::string& buildReplyText()
{
    static const std::string text = [] {
        auto document = tarvik::testing::bigAppDocument();
        document.collections.resize(1);
        document.collections[0].records->resize(20);
        const auto reply = [&] {
            return json::dump(json::Value{{"thought", "A large app."},
                                          {"plan", {"Lay out the screens"}},
                                          {"document", json::parse(document.encoded())}});
        };
        while (anthropicStream(reply()).size() > streamSize && document.screens.size() > 1)
            document.screens.pop_back();
        return reply();
    }();
    return text;
}

// A tool reply whose stream is 256 KiB: a long markdown body with quotes, tabs and non-ASCII letters.
const std::string& toolReplyText()
{
    static const std::string text = [] {
        const auto reply = [](int slides) {
            std::string body;
            for (int slide = 0; slide < slides; ++slide)
                body += "## Slide " + std::to_string(slide) + "\n\nA \"quoted\" point, caf\u00e9 and a tab\there.\n\n";
            return json::dump(
                json::Value{{"title", "Deck"}, {"fileExtension", "md"}, {"thought", "A deck."}, {"body", body}});
        };
        // The most slides whose stream still fits.
        int fits = 1;
        int tooMany = 1 << 16;
        while (tooMany - fits > 1) {
            const int middle = (fits + tooMany) / 2;
            (anthropicStream(reply(middle)).size() <= streamSize ? fits : tooMany) = middle;
        }
        return reply(fits);
    }();
    return text;
}

// Answers every request with one recorded event stream, handed over in pieces of 20 bytes.
class PiecesClient final : public tarvik::http::Client {
public:
    explicit PiecesClient(std::string stream) : m_stream(std::move(stream)) {}

    tarvik::http::Response stream(const tarvik::http::Request&, const tarvik::http::BodyHandler& handler,
                                  std::stop_token) override
    {
        tarvik::http::Response head{.status = 200, .headers = {{"content-type", "text/event-stream"}}};
        if (handler.onHead)
            handler.onHead(head);
        for (std::size_t at = 0; at < m_stream.size(); at += 20)
            handler.onChunk(std::string_view(m_stream).substr(at, 20));
        return head;
    }

private:
    std::string m_stream;
};

// The builder with a key of its own and no backend, so that its calls go to the client above.
TarvikAppBuilderAgent agentAnswering(std::string stream)
{
    ::setenv("TARVIK_BACKEND_KEY", "", 1);
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    return TarvikAppBuilderAgent("bench-key", std::make_shared<PiecesClient>(std::move(stream)));
}

const json::Value& oneTurn()
{
    static const json::Value turn = json::Value::array({{{"role", "user"}, {"content", "a large app"}}});
    return turn;
}

void parseBuildStreamText(benchmark::State& state)
{
    buildReplyText();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(buildReplyText()));
    state.counters["text_KiB"] = static_cast<double>(buildReplyText().size()) / 1024;
    state.counters["stream_KiB"] = static_cast<double>(anthropicStream(buildReplyText()).size()) / 1024;
}

// The stream read with no callback: what reading the events costs before any reader runs.
void streamBuildReadingOnly(benchmark::State& state)
{
    const TarvikAppBuilderAgent agent = agentAnswering(anthropicStream(buildReplyText()));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            agent.completeOnce(oneTurn(), TarvikAppBuilderAgent::defaultRequest(TarvikMode::build), "S", {}, {}));
}

void streamBuildRevealingTheName(benchmark::State& state)
{
    const TarvikAppBuilderAgent agent = agentAnswering(anthropicStream(buildReplyText()));
    for (auto _ : state) {
        TarvikReveal::NameWatch watch;
        std::optional<std::string> name;
        const auto onPartial = [&](const std::string& text) {
            if (!name)
                name = watch.read(text);
        };
        benchmark::DoNotOptimize(agent.completeOnce(oneTurn(), TarvikAppBuilderAgent::defaultRequest(TarvikMode::build),
                                                    "S", onPartial, [](const std::string&) {}));
        if (!name)
            state.SkipWithError("the name was not revealed");
    }
}

void parseToolStreamText(benchmark::State& state)
{
    toolReplyText();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(toolReplyText()));
    state.counters["text_KiB"] = static_cast<double>(toolReplyText().size()) / 1024;
    state.counters["stream_KiB"] = static_cast<double>(anthropicStream(toolReplyText()).size()) / 1024;
}

void streamToolReadingOnly(benchmark::State& state)
{
    const TarvikAppBuilderAgent agent = agentAnswering(anthropicStream(toolReplyText()));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            agent.completeOnce(oneTurn(), TarvikAppBuilderAgent::defaultRequest(TarvikMode::build), "S", {}, {}));
}

void streamToolShowingTheBody(benchmark::State& state)
{
    const TarvikAppBuilderAgent agent = agentAnswering(anthropicStream(toolReplyText()));
    for (auto _ : state) {
        TarvikPartialEnvelope::OpenStringReader reader("body");
        std::size_t shown = 0;
        const auto onPartial = [&](const std::string& text) {
            if (const auto body = reader.read(text); body && body->size() > shown) {
                benchmark::DoNotOptimize(body->substr(shown));
                shown = body->size();
            }
        };
        benchmark::DoNotOptimize(agent.completeOnce(oneTurn(), TarvikAppBuilderAgent::defaultRequest(TarvikMode::build),
                                                    "S", onPartial, {}));
        if (shown < 64 * 1024)
            state.SkipWithError("the body was not shown");
    }
}

// The same stream with every event read into a JSON tree, as the reading of a reply did before its
// text pieces were read without one: what the tree costs beside the quick reading above.
void streamToolParsingEveryEvent(benchmark::State& state)
{
    const std::string stream = anthropicStream(toolReplyText());
    for (auto _ : state) {
        TarvikPartialEnvelope::OpenStringReader reader("body");
        TarvikTokenMeter meter;
        TarvikLineCutter cutter(tarvik::builder::maxLineBytes);
        std::string reply;
        std::size_t shown = 0;
        const TarvikLineCutter::OnLine onLine = [&](std::string_view line) {
            const auto payload = tarvik::builder::dataPayload(line);
            const auto event = payload ? json::parseOrNothing(*payload) : std::nullopt;
            if (!event || !event->is_object())
                return;
            meter.read(*event);
            const auto* delta = tarvik::builder::member(*event, "delta");
            const auto* text = delta ? tarvik::builder::member(*delta, "text") : nullptr;
            if (event->value("type", "") != "content_block_delta" || !text || !text->is_string())
                return;
            tarvik::builder::appendBounded(reply, text->get_ref<const std::string&>());
            if (const auto body = reader.read(reply); body && body->size() > shown) {
                benchmark::DoNotOptimize(body->substr(shown));
                shown = body->size();
            }
        };
        for (std::size_t at = 0; at < stream.size(); at += 20)
            cutter.feed(std::string_view(stream).substr(at, 20), onLine);
        cutter.finish(onLine);
        benchmark::DoNotOptimize(meter.tokens());
        if (shown < 64 * 1024)
            state.SkipWithError("the body was not shown");
    }
}

// The same with the pure reader, which reads the whole body again after every piece.
void streamToolRereadingTheBody(benchmark::State& state)
{
    const TarvikAppBuilderAgent agent = agentAnswering(anthropicStream(toolReplyText()));
    for (auto _ : state) {
        std::size_t shown = 0;
        const auto onPartial = [&](const std::string& text) {
            if (const auto body = TarvikPartialEnvelope::body(text); body && body->size() > shown)
                shown = body->size();
        };
        benchmark::DoNotOptimize(agent.completeOnce(oneTurn(), TarvikAppBuilderAgent::defaultRequest(TarvikMode::build),
                                                    "S", onPartial, {}));
    }
}

} // namespace

BENCHMARK(parseBigDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(readBigDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(checkBigDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(parseLargeReply)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeLargeReply)->Unit(benchmark::kMillisecond);
BENCHMARK(parseBuildStreamText)->Unit(benchmark::kMillisecond);
BENCHMARK(streamBuildReadingOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(streamBuildRevealingTheName)->Unit(benchmark::kMillisecond);
BENCHMARK(parseToolStreamText)->Unit(benchmark::kMillisecond);
BENCHMARK(streamToolReadingOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(streamToolShowingTheBody)->Unit(benchmark::kMillisecond);
BENCHMARK(streamToolParsingEveryEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(streamToolRereadingTheBody)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
