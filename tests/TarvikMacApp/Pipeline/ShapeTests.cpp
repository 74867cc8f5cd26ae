#include "TarvikMacApp/Pipeline/Shape.hpp"

#include "TarvikKit/Model/StreamedAnswer.hpp"
#include "TarvikMacApp/Pipeline/Tooling.hpp"

#include "Support/RecordedStream.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using tarvik::json::Value;
using Delta = TarvikMacChatRun::Shape::Delta;

const std::filesystem::path shapeReplays = std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays";

Value shapeFixture(const std::string& shape)
{
    std::ifstream file(shapeReplays / shape / "default.json");
    std::stringstream text;
    text << file.rdbuf();
    return tarvik::json::parse(text.str());
}

TEST(ShapeTests, WholeAnswersOfEveryShapeGiveTheirTextAndCounts)
{
    const struct {
        const char* model;
        const char* folder;
        std::pair<std::int64_t, std::int64_t> usage;
    } recorded[] = {
        {"claude-x", "anthropic", {24, 16}},
        {"gpt-5.5", "chat-completions", {22, 15}},
        {"grok-4-6", "responses", {20, 15}},
        {"gemini-3-8-flash", "gemini", {18, 15}},
    };
    for (const auto& entry : recorded) {
        const TarvikMacChatRun::Shape shape(entry.model);
        const Value answer = shapeFixture(entry.folder);
        EXPECT_EQ(shape.text(answer), "This is a replayed answer from the local server, not a live model.")
            << entry.folder;
        EXPECT_EQ(shape.usage(answer), entry.usage) << entry.folder;
    }

    const struct {
        const char* model;
        const char* answer;
        const char* text;
    } edges[] = {
        {"grok-4-6",
         R"({"output_text":"","output":[{"type":"reasoning","content":[{"text":"hidden"}]},)"
         R"({"content":[{"text":"a"},{"text":"b"}]},{"type":"message","content":[{"text":"c"}]}]})",
         "abc"},
        {"gemini-3-8-flash",
         R"({"candidates":[{"content":{"parts":[{"text":"x","thought":true},{"text":"y","thought":false},)"
         R"({"text":"z"}]}}]})",
         "yz"},
        {"claude-x", R"({"content":[{"type":"thinking","text":"t"},{"type":"text","text":7}]})", "t"},
        {"gpt-5.5", R"({"choices":"none"})", ""},
    };
    for (const auto& entry : edges)
        EXPECT_EQ(TarvikMacChatRun::Shape(entry.model).text(tarvik::json::parse(entry.answer)), entry.text)
            << entry.answer;
    EXPECT_EQ(TarvikMacChatRun::Shape("claude-x").usage(tarvik::json::parse(R"({"usage":{"input_tokens":3}})")),
              std::nullopt);
}

TEST(ShapeTests, StreamedEventsGiveTextAndCounts)
{
    const struct {
        const char* model;
        const char* event;
        Delta delta;
    } cases[] = {
        {"claude-x",
         R"({"message":{"usage":{"input_tokens":9,"output_tokens":1}},"usage":{"output_tokens":4}})",
         {std::nullopt, 9, 4}},
        {"claude-x", R"({"type":"content_block_delta","delta":{"type":"text_delta","text":""}})", {"", {}, {}}},
        {"claude-x", R"({"delta":{"type":"thinking_delta","thinking":"hmm"}})", {}},
        {"gpt-5.5", R"({"choices":[],"usage":{"prompt_tokens":5,"completion_tokens":6}})", {std::nullopt, 5, 6}},
        {"gpt-5.5", R"({"choices":[{"delta":{"content":"a"}},{"delta":{"content":"b"}}]})", {"ab", {}, {}}},
        {"gpt-5.5", R"({"choices":[{"delta":{"content":""}}]})", {}},
        {"grok-4-6", R"({"type":"response.output_text.delta","delta":"hi"})", {"hi", {}, {}}},
        {"grok-4-6", R"({"type":"response.refusal.delta","delta":"no"})", {}},
        {"grok-4-6",
         R"({"type":"response.completed","response":{"usage":{"input_tokens":1,"output_tokens":2}}})",
         {std::nullopt, 1, 2}},
        {"gemini-3-8-flash",
         R"({"candidates":[{"content":{"parts":[{"text":"plan","thought":true},{"text":"say"}]}}],)"
         R"("usageMetadata":{"promptTokenCount":3}})",
         {"say", 3, std::nullopt}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikMacChatRun::Shape(entry.model).delta(tarvik::json::parse(entry.event)), entry.delta)
            << entry.event;

    // Every recorded stream of the local server reads back to the whole answer it stands for.
    const struct {
        const char* model;
        const char* folder;
    } recorded[] = {{"claude-x", "anthropic"},
                    {"gpt-5.5", "chat-completions"},
                    {"grok-4-6", "responses"},
                    {"gemini-3-8-flash", "gemini"}};
    for (const auto& entry : recorded) {
        const TarvikMacChatRun::Shape shape(entry.model);
        std::string text;
        for (const std::string& event : tarvik::testing::recordedEvents(shapeReplays / entry.folder / "default.sse")) {
            const std::size_t data = event.find("data: ");
            const auto payload = tarvik::json::parseOrNothing(event.substr(data + 6));
            if (payload && payload->is_object())
                text += shape.delta(*payload).text.value_or("");
        }
        EXPECT_TRUE(text.starts_with(shape.text(shapeFixture(entry.folder)))) << entry.folder;
    }
}

// The application's readings of a stream are the wire code's: the recorded streams of every
// provider family, played in single bytes and whole, give the same text, counts and tool call
// through the stream decoder as through the per-event reading of the shape and the collector.
TEST(ShapeTests, StreamedEventsAreReadAsTheWireCodeReadsThem)
{
    const std::filesystem::path streams = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikKit" /
                                          "fixtures" / "streams";
    const struct {
        const char* fixture;
        const char* model;
    } cases[] = {
        {"anthropic-text.sse", "claude-x"},       {"anthropic-thinking-tools.sse", "claude-x"},
        {"openai-text.sse", "gpt-5.5"},           {"openai-tools.sse", "gpt-5.5"},
        {"responses-tools.sse", "gpt-5.3-codex"}, {"gemini-text.sse", "gemini-3-8-flash"},
        {"gemini-tools.sse", "gemini-3-8-flash"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.fixture);
        std::ifstream file(streams / entry.fixture, std::ios::binary);
        std::stringstream read;
        read << file.rdbuf();
        const std::string stream = read.str();
        const TarvikMacChatRun::Shape shape(entry.model);

        std::string text;
        Delta counts;
        TarvikMacTooling::Collector collector;
        TarvikEventStreamReader payloads;
        for (const std::string_view payload : payloads.accept(stream)) {
            const auto object = tarvik::json::parseOrNothing(payload);
            if (!object || !object->is_object())
                continue;
            const Delta delta = shape.delta(*object);
            text += delta.text.value_or("");
            counts.input = delta.input ? delta.input : counts.input;
            counts.output = delta.output ? delta.output : counts.output;
            collector.read(*object, shape.kind());
        }

        for (const std::size_t chunk : {std::size_t{1}, stream.size()}) {
            SCOPED_TRACE(chunk);
            TarvikStreamedAnswer answer(tarvik::wire::decoderOf(shape.kind()));
            for (std::size_t at = 0; at < stream.size(); at += chunk)
                answer.accept(std::string_view(stream).substr(at, chunk));
            const TarvikModelReply reply = answer.assembler().reply();
            EXPECT_EQ(text, reply.text);
            EXPECT_EQ(counts.input, reply.inputTokens);
            EXPECT_EQ(counts.output, reply.outputTokens);
            if (reply.toolCalls.empty()) {
                EXPECT_FALSE(collector.name);
            } else {
                EXPECT_EQ(collector.name, reply.toolCalls.back().tool);
                // A call that streamed no arguments takes none, in either reading.
                EXPECT_EQ(collector.arguments.empty() ? "{}" : collector.arguments,
                          reply.toolCalls.back().argumentsJSON);
            }
        }
    }
}

} // namespace
