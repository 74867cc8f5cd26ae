#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/EventStreamReader.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikKit/Model/StreamAssembler.hpp"

#include "TarvikKit/Fixtures.hpp"

#include <gtest/gtest.h>

namespace {

using E = TarvikStreamEvent;
using Call = TarvikModelMessage::Call;
using tarvik::testing::kitFixture;

struct Played {
    TarvikModelReply reply;
    std::string thinking;
    std::string remainder;
};

// Plays a recorded stream through a reader, a decoder and an assembler in chunks of `chunkSize`
// bytes, so events (and multi-byte characters) are split across chunks.
Played play(const std::string& stream, const TarvikStreamDecoder& decoder, std::size_t chunkSize)
{
    TarvikEventStreamReader reader;
    TarvikStreamAssembler assembler;
    std::vector<TarvikStreamEvent> events;
    for (std::size_t at = 0; at < stream.size(); at += chunkSize) {
        for (const std::string_view payload : reader.accept(std::string_view(stream).substr(at, chunkSize))) {
            events.clear();
            decoder.events(payload, events);
            for (const TarvikStreamEvent& event : events)
                assembler.accept(event);
        }
    }
    return {assembler.reply(), assembler.reportedThinking(), std::string(reader.remainder())};
}

TEST(StreamReader, CutsEventsAtBlankLinesAndKeepsOnlyDataPayloads)
{
    TarvikEventStreamReader reader;
    EXPECT_TRUE(reader.accept("event: x\ndata: {\"a\":1}").empty()); // no blank line yet
    EXPECT_EQ(reader.accept("\n\n"), std::vector<std::string_view>{"{\"a\":1}"});
    EXPECT_EQ(reader.remainder(), "");

    struct Case {
        std::string stream;
        std::vector<std::string_view> payloads;
    };
    const Case cases[] = {
        {"data:tight\n\ndata:  \t spaced \t\n\n", {"tight", "spaced"}},
        {"data: [DONE]\n\ndata:\n\n", {}},
        {"data: one\ndata: two\n\n", {"one", "two"}},
        {": comment\nid: 7\nretry: 10\nevent: e\nData: no\n\n", {}},
        {"data: a\r\n\r\ndata: b\r\n\r\n", {"a", "b"}},
        {"data: a\rdata: b\n\n", {"a", "b"}},
        {"data: a\xE2\x80\xA8"
         "data: b\n\n",
         {"a", "b"}}, // U+2028 ends a line too
        {"data: a\xC2\x85"
         "data: b\vdata: c\n\n",
         {"a", "b", "c"}}, // so do U+0085 and U+000B
        {"data: a\xE2\x80\x94\xC2\xA0"
         "b\n\n",
         {"a\xE2\x80\x94\xC2\xA0"
          "b"}}, // U+2014 and U+00A0 do not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        TarvikEventStreamReader fresh;
        EXPECT_EQ(fresh.accept(c.stream), c.payloads);
    }
}

TEST(StreamAssembler, BuildsOneReplyFromEventsInAnyArrivalOrder)
{
    TarvikStreamAssembler assembler;
    EXPECT_TRUE(assembler.isEmpty());
    assembler.accept({E::Finished{TarvikStopReason::finished}});
    assembler.accept({E::Usage{5, std::nullopt}});
    EXPECT_TRUE(assembler.isEmpty());

    assembler.accept({E::ToolArguments{"k", "{\"a\":"}}); // arguments before the start
    EXPECT_FALSE(assembler.isEmpty());
    assembler.accept({E::ToolBegan{"k", "id-1", "first"}});
    assembler.accept({E::ToolArguments{"k", "1}"}});
    assembler.accept({E::ToolBegan{"m", "id-2", "second"}}); // arguments never arrive
    assembler.accept({E::ToolArguments{"orphan", "{}"}});    // never begun: left out
    assembler.accept({E::Usage{std::nullopt, 9}});
    assembler.accept({E::Text{"a"}});
    assembler.accept({E::Thinking{"hm"}});
    assembler.accept({E::Text{"b"}});

    const TarvikModelReply reply = assembler.reply();
    EXPECT_EQ(reply.text, "ab");
    EXPECT_EQ(reply.toolCalls, (std::vector<Call>{{"id-1", "first", "{\"a\":1}"}, {"id-2", "second", "{}"}}));
    EXPECT_EQ(reply.stop, TarvikStopReason::finished);
    EXPECT_EQ(reply.inputTokens, 5);
    EXPECT_EQ(reply.outputTokens, 9);
    EXPECT_EQ(assembler.reportedThinking(), "hm");

    TarvikStreamAssembler unknownStop;
    unknownStop.accept({E::ToolBegan{"k", "c", "t"}});
    EXPECT_EQ(unknownStop.reply().stop, TarvikStopReason::toolUse);
    EXPECT_EQ(TarvikStreamAssembler().reply(),
              (TarvikModelReply{"", {}, TarvikStopReason::unknown, std::nullopt, std::nullopt}));
}

TEST(StreamDecoders, ReadEachProviderFamilysPayloads)
{
    const TarvikAnthropicStream anthropic;
    const TarvikOpenAIStream openAI;
    const TarvikGeminiStream gemini;
    struct Case {
        const TarvikStreamDecoder* decoder;
        std::string payload;
        std::vector<TarvikStreamEvent> events;
    };
    const std::vector<Case> cases = {
        {&anthropic,
         R"({"type":"content_block_start","content_block":{"type":"tool_use","id":"t","name":"n"}})",
         {{E::ToolBegan{"block:0", "t", "n"}}}},
        {&anthropic, R"({"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})", {}},
        {&anthropic,
         R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":""}})",
         {{E::Text{""}}}},
        {&anthropic,
         R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"},"usage":{"output_tokens":3}})",
         {{E::Finished{TarvikStopReason::lengthCapped}}, {E::Usage{std::nullopt, 3}}}},
        {&anthropic,
         R"({"type":"message_delta","delta":{"stop_reason":"pause_turn"}})",
         {{E::Finished{TarvikStopReason::unknown}}}},
        {&anthropic, "not json", {}},
        {&anthropic, "[1,2]", {}},
        // Only a payload that is JSON as a whole counts, whatever fields could be read before the fault.
        {&anthropic, R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a"}} x)", {}},
        {&anthropic, R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a"})", {}},
        {&anthropic, R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"a"},"x":[tru]})", {}},
        {&anthropic,
         "\xEF\xBB\xBF{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"a\"}}",
         {{E::Text{"a"}}}},
        // A repeated key counts with its last value; escapes are read.
        {&anthropic,
         R"({"type":"ping","type":"content_block_delta","delta":{"type":"text_delta","text":"a\n\u00e9\""}})",
         {{E::Text{"a\n\u00e9\""}}}},
        {&anthropic,
         R"({"type":"content_block_delta","index":1.0,"delta":{"type":"input_json_delta","partial_json":"{"}})",
         {}},
        {&openAI, R"({"choices":[],"usage":{"prompt_tokens":4}})", {{E::Usage{4, std::nullopt}}}},
        {&openAI,
         R"({"choices":[{"delta":{"tool_calls":[{"index":2,"function":{"arguments":"x"}}]}}]})",
         {{E::ToolArguments{"index:2", "x"}}}},
        {&openAI,
         R"({"choices":[{"delta":{"tool_calls":[{"function":{"name":"f"}}]},"finish_reason":"content_filter"}]})",
         {{E::ToolBegan{"index:0", "index:0", "f"}}, {E::Finished{TarvikStopReason::refused}}}},
        {&openAI,
         R"({"choices":[{"delta":{"content":"a"}},5],"usage":{"prompt_tokens":4}})",
         {{E::Usage{4, std::nullopt}}}},
        {&gemini, R"({"usageMetadata":{"promptTokenCount":1}})", {}},
        {&gemini,
         R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"f","args":{"n":1.50,"s":"\u00e9\/"}}}]}}]})",
         {{E::ToolBegan{"f#0", "f#0", "f"}},
          {E::ToolArguments{"f#0", "{\"n\":1.5,\"s\":\"\u00e9/\"}"}},
          {E::ToolEnded{"f#0"}}}},
        {&gemini, R"({"candidates":[{"finishReason":"MAX_TOKENS"}]})", {{E::Finished{TarvikStopReason::unknown}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(c.decoder->events(c.payload), c.events);
    }
}

TEST(StreamDecoders, AssembleRecordedStreamsWhateverTheChunking)
{
    const TarvikAnthropicStream anthropic;
    const TarvikOpenAIStream openAI;
    const TarvikGeminiStream gemini;
    struct Case {
        std::string fixture;
        const TarvikStreamDecoder* decoder;
        TarvikModelReply reply;
        std::string thinking;
    };
    const std::vector<Case> cases = {
        {"anthropic-text.sse",
         &anthropic,
         {"Hello, world — ünïcode", {}, TarvikStopReason::finished, std::nullopt, 15},
         ""},
        {"anthropic-thinking-tools.sse",
         &anthropic,
         {"Reading both files.",
          {{"toolu_01", "read_file", R"({"path": "src/main.c"})"}, {"toolu_02", "list_files", "{}"}},
          TarvikStopReason::toolUse,
          410,
          89},
         "The person wants the file. I should read it first."},
        // An error event mid-stream leaves the partial text and no stop reason.
        {"anthropic-error.sse",
         &anthropic,
         {"Partial ans", {}, TarvikStopReason::unknown, std::nullopt, std::nullopt},
         ""},
        {"openai-text.sse", &openAI, {"Hello, world", {}, TarvikStopReason::finished, 9, 12}, ""},
        {"openai-tools.sse",
         &openAI,
         {"",
          {{"call_A", "read_file", R"({"path": "a.txt"})"}, {"call_B", "git_status", "{}"}},
          TarvikStopReason::toolUse,
          120,
          30},
         ""},
        // Cut off without its end: what arrived whole counts, no stop reason is made up.
        {"openai-cut.sse",
         &openAI,
         {"The answer is forty", {}, TarvikStopReason::unknown, std::nullopt, std::nullopt},
         ""},
        {"gemini-text.sse", &gemini, {"Hello there", {}, TarvikStopReason::finished, 8, 3}, ""},
        {"gemini-tools.sse",
         &gemini,
         {"Looking.",
          {{"lookup#1", "lookup", R"({"q":"tides","n":2})"}, {"lookup#2", "lookup", "{}"}},
          TarvikStopReason::finished,
          30,
          12},
         ""},
    };
    for (const Case& c : cases) {
        const std::string stream = kitFixture("streams/" + c.fixture);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, stream.size()}) {
            SCOPED_TRACE(c.fixture + " in chunks of " + std::to_string(chunk));
            const Played played = play(stream, *c.decoder, chunk);
            EXPECT_EQ(played.reply, c.reply);
            EXPECT_EQ(played.thinking, c.thinking);
        }
    }
    EXPECT_NE(play(kitFixture("streams/openai-cut.sse"), openAI, 64).remainder.find("-tw"), std::string::npos);
}

} // namespace
