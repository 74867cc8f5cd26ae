/*
 * Tests the path from raw stream bytes to a finished reply. The event reader cuts bytes into data
 * payloads, a provider's decoder turns a payload into neutral events, and the assembler gathers
 * the events into a reply, its thinking and, if one was reported, a failure. The stages are tested
 * alone first, then joined through TarvikStreamedAnswer on recorded streams cut into several chunk
 * sizes. Bytes go in by order of arrival and finish is asked last, as it throws when the stream
 * failed or did not reach its end.
 */
#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/EventStreamReader.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/OpenAIResponsesStream.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikKit/Model/StreamAssembler.hpp"
#include "TarvikKit/Model/StreamedAnswer.hpp"

#include "Support/ErrorOf.hpp"
#include "TarvikKit/Fixtures.hpp"

#include <gtest/gtest.h>

namespace {

using E = TarvikStreamEvent;
using Call = TarvikModelMessage::Call;
using F = TarvikModelFailure;
using tarvik::testing::kitFixture;

// Holds what is left after a whole stream is played. Reply and thinking are filled even when
// finishing fails, so a broken stream can be checked for its partial text as well as its failure.
struct Played {
    TarvikModelReply reply;
    std::string thinking;
    std::string remainder;
    std::optional<F> failure; // what finishing the stream throws
};

// Plays a recorded stream in chunks of `chunkSize` bytes, so events (and multi-byte characters)
// are split across chunks.
Played play(const std::string& stream, const TarvikStreamDecoder& decoder, std::size_t chunkSize)
{
    TarvikStreamedAnswer answer(decoder);
    // substr clips the last piece to what is left: 20 bytes in chunks of 7 go in as 7, 7 and 6.
    // The chunk size must be above zero, or a stream with any bytes in it would loop for ever.
    for (std::size_t at = 0; at < stream.size(); at += chunkSize)
        answer.accept(std::string_view(stream).substr(at, chunkSize));
    std::optional<F> failure;
    try {
        // The reply that finish returns is dropped, because a throw would bring none; the one
        // handed back is read from the assembler below in both cases.
        answer.assembler().finish();
    } catch (const F& thrown) {
        failure = thrown;
    }
    // The remainder is copied into a string of its own, since the answer it is read from ends with
    // this function.
    return {answer.assembler().reply(), answer.assembler().reportedThinking(), std::string(answer.remainder()),
            failure};
}

TEST(StreamReader, CutsEventsAtBlankLinesAndKeepsOnlyDataPayloads)
{
    TarvikEventStreamReader reader;
    EXPECT_TRUE(reader.accept("event: x\ndata: {\"a\":1}").empty()); // no blank line yet
    // The first of these newlines ends the data line and the second makes the blank line that
    // releases the event. The event's name is not part of what comes out.
    EXPECT_EQ(reader.accept("\n\n"), std::vector<std::string_view>{"{\"a\":1}"});
    EXPECT_EQ(reader.remainder(), "");

    struct Case {
        std::string stream;
        std::vector<std::string_view> payloads;
    };
    // Spaces and tabs around a payload are trimmed, and an empty payload or [DONE] gives no entry.
    // The field name must match exactly, so "datax" and "Data" do not count. In "data: a\r\rdata:
    // b\n\r\n" the two lone CRs close the first event, and the LF followed by a CRLF closes the
    // second.
    const Case cases[] = {
        {"data:tight\n\ndata:  \t spaced \t\n\n", {"tight", "spaced"}},
        {"data: [DONE]\n\ndata:\n\n", {}},
        {"data: one\ndata: two\n\n", {"one\ntwo"}}, // the lines of one event make one payload
        {"data:first line\ndata\ndata: third line\n\n", {"first line\n\nthird line"}}, // a field without value
        {"data\n\ndatax: no\n\n", {}},
        {": comment\nid: 7\nretry: 10\nevent: e\nData: no\n\n", {}},
        {"data: a\r\n\r\ndata: b\r\n\r\n", {"a", "b"}},
        {"data: a\rdata: b\n\n", {"a\nb"}},
        {"data: a\r\rdata: b\n\r\ndata: c\r\n\n", {"a", "b", "c"}}, // any two line ends make a blank line
        {"\xEF\xBB\xBF"
         "data: a\n\n",
         {"a"}}, // a byte order mark opening the stream
        // Only CR and LF end lines: other line separators are text, as they may be inside JSON strings.
        {"data: a\xE2\x80\xA8"
         "b\xC2\x85"
         "c\vd\fe\n\n",
         {"a\xE2\x80\xA8"
          "b\xC2\x85"
          "c\vd\fe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        TarvikEventStreamReader fresh;
        EXPECT_EQ(fresh.accept(c.stream), c.payloads);
        // Byte by byte, a CR at a chunk's end and the LF opening the next are still one line end.
        TarvikEventStreamReader bytewise;
        // Payloads are copied into strings because a view owns no text and the reader goes on
        // taking bytes after each call.
        std::vector<std::string> payloads;
        for (const char byte : c.stream)
            for (const std::string_view payload : bytewise.accept(std::string_view(&byte, 1)))
                payloads.emplace_back(payload);
        EXPECT_EQ(payloads, std::vector<std::string>(c.payloads.begin(), c.payloads.end()));
    }
}

TEST(StreamReader, RefusesAnEventThatGrowsPastItsMaximumSize)
{
    TarvikEventStreamReader reader(64);
    // Six bytes of "data: ", 50 of text and 2 newlines make 58, under the limit of 64. Ten such
    // events are 580 bytes, so the size must be counted afresh for each event.
    const std::string event = "data: " + std::string(50, 'x') + "\n\n";
    for (int i = 0; i < 10; ++i) // events under the size pass, however many
        EXPECT_EQ(reader.accept(event).size(), 1u);
    // These 46 bytes have no line end and wait in the reader; the next 40 bring the open event to
    // 86, past 64, and accept throws.
    EXPECT_TRUE(reader.accept("data: " + std::string(40, 'y')).empty());
    EXPECT_EQ(tarvik::testing::errorOf<F>([&] { reader.accept(std::string(40, 'y')); }),
              F::malformedReply("an event of the stream grew past 64 bytes without ending"));

    TarvikEventStreamReader comments(64); // lines that are no data count as well
    // Two bytes, 60 of text and a newline make 63, just under the limit; the 7 bytes of the next
    // comment line bring it to 70. A comment yields no payload, but until a blank line comes it
    // still adds to the open event.
    EXPECT_TRUE(comments.accept(": " + std::string(60, 'z') + "\n").empty());
    EXPECT_TRUE(tarvik::testing::errorOf<F>([&] { comments.accept(": more\n"); }));
}

TEST(StreamAssembler, BuildsOneReplyFromEventsInAnyArrivalOrder)
{
    TarvikStreamAssembler assembler;
    EXPECT_TRUE(assembler.isEmpty());
    // A stop reason and token counts are no content, so the assembler still calls itself empty
    // after both. They are kept all the same and show up in the reply at the end.
    assembler.accept({E::Finished{TarvikStopReason::lengthCapped}});
    assembler.accept({E::Usage{5, std::nullopt}});
    EXPECT_TRUE(assembler.isEmpty());

    // Arguments are gathered under their key before the call's id and name are known. The two
    // pieces, one on each side of the start, join to {"a":1}.
    assembler.accept({E::ToolArguments{"k", "{\"a\":"}}); // arguments before the start
    EXPECT_FALSE(assembler.isEmpty());
    assembler.accept({E::ToolBegan{"k", "id-1", "first"}});
    assembler.accept({E::ToolArguments{"k", "1}"}});
    assembler.accept({E::ToolBegan{"m", "id-2", "second"}}); // arguments never arrive
    assembler.accept({E::ToolBegan{"n", "id-3", "third"}});
    assembler.accept({E::ToolEnded{"n", "{\"b\":2}"}});     // only the end says them
    assembler.accept({E::ToolEnded{"k", "{\"other\":0}"}}); // streamed arguments stand
    assembler.accept({E::ToolArguments{"orphan", "{}"}});   // never begun: left out
    // The counts arrive apart, 5 in and 9 out, and a count missing from the later event does not
    // erase the one already known.
    assembler.accept({E::Usage{std::nullopt, 9}});
    assembler.accept({E::Text{"a"}});
    assembler.accept({E::Thinking{"hm"}});
    assembler.accept({E::Text{"b"}});

    const TarvikModelReply reply = assembler.reply();
    EXPECT_EQ(reply.text, "ab");
    // A call that got no arguments reads as "{}", an empty JSON object, not as an empty string.
    EXPECT_EQ(
        reply.toolCalls,
        (std::vector<Call>{{"id-1", "first", "{\"a\":1}"}, {"id-2", "second", "{}"}, {"id-3", "third", "{\"b\":2}"}}));
    // The length cap stands although there are calls, unlike an unknown or finished stop, which
    // turns into toolUse below once a call has begun.
    EXPECT_EQ(reply.stop, TarvikStopReason::lengthCapped);
    EXPECT_EQ(reply.inputTokens, 5);
    EXPECT_EQ(reply.outputTokens, 9);
    EXPECT_EQ(assembler.reportedThinking(), "hm");

    // A call waits for its result, whether the provider named no stop or said it finished.
    for (const TarvikStopReason said : {TarvikStopReason::unknown, TarvikStopReason::finished}) {
        TarvikStreamAssembler calling;
        calling.accept({E::Finished{said}});
        calling.accept({E::ToolBegan{"k", "c", "t"}});
        EXPECT_EQ(calling.reply().stop, TarvikStopReason::toolUse);
    }
    // An untouched assembler still gives a reply: no text, no calls, an unknown stop, and counts
    // that are absent, not zero.
    EXPECT_EQ(TarvikStreamAssembler().reply(),
              (TarvikModelReply{"", {}, TarvikStopReason::unknown, std::nullopt, std::nullopt}));
}

TEST(StreamAssembler, FinishesOnlyAStreamThatReachedItsEnd)
{
    // Returns an assembler that has taken the given events but is not yet finished, so each check
    // below can call finish and catch what it throws.
    const auto finishing = [](const std::vector<TarvikStreamEvent>& events) {
        TarvikStreamAssembler assembler;
        for (const TarvikStreamEvent& event : events)
            assembler.accept(event);
        return assembler;
    };
    const E::Failed overloaded{F::modelUnavailable("anthropic", "Overloaded")};

    const auto whole = finishing({{E::Text{"a"}}, {E::Finished{TarvikStopReason::finished}}, {E::Ended{}}});
    // Once the end has come and no failure was reported, finish returns the same reply that can be
    // read at any time.
    EXPECT_EQ(whole.finish(), whole.reply());
    EXPECT_EQ(tarvik::testing::errorOf<F>([&] { finishing({{E::Text{"a"}}}).finish(); }),
              F::network("the answer stream stopped before its end"));
    // The first failure reported wins, even after the end.
    EXPECT_EQ(tarvik::testing::errorOf<F>([&] {
                  finishing({{E::Text{"a"}}, {overloaded}, {E::Failed{F::network("later")}}, {E::Ended{}}}).finish();
              }),
              overloaded.failure);
}

TEST(StreamDecoders, ReadEachProviderFamilysPayloads)
{
    const TarvikAnthropicStream anthropic;
    const TarvikOpenAIStream openAI;
    const TarvikGeminiStream gemini;
    const TarvikOpenAIResponsesStream responses;
    struct Case {
        const TarvikStreamDecoder* decoder;
        std::string payload;
        // An empty list means that the payload is passed over without an error: text that is not
        // JSON, an array where an object is expected, or a piece of arguments with no index to tie
        // it to. A choices list with a 5 in it loses its text too, yet the usage beside it still
        // counts.
        std::vector<TarvikStreamEvent> events;
    };
    // Each payload is decoded alone, so a call's key is built from what that payload says:
    // "index:2" or "output:2". An Anthropic tool start without an index counts as "block:0", but
    // an argument delta whose index is missing or written as 1.0 yields nothing. An OpenAI call
    // without an id takes its key, "index:0", as its id.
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
        {&anthropic,
         R"({"type":"message_start","message":{"usage":{"input_tokens":25,"output_tokens":1}}})",
         {{E::Usage{25, 1}}}},
        {&anthropic, R"({"type":"message_stop"})", {{E::Ended{}}}},
        {&anthropic,
         R"({"type":"content_block_start","index":0,"content_block":{"type":"redacted_thinking","data":"c2VjcmV0"}})",
         {{E::ThinkingRedacted{"c2VjcmV0"}}}},
        {&anthropic,
         R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"EqQB"}})",
         {{E::ThinkingSigned{"EqQB"}}}},
        {&anthropic,
         R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})",
         {{E::Failed{F::modelUnavailable("anthropic", "Overloaded"), "Overloaded"}}}},
        {&anthropic,
         R"({"type":"error","error":{"type":"rate_limit_error","message":"slow"}})",
         {{E::Failed{F::rateLimited("anthropic"), "slow"}}}},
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
        // Every choice's text counts, in order.
        {&openAI,
         R"({"choices":[{"delta":{"content":"a"}},{"delta":{"content":"b"}}]})",
         {{E::Text{"a"}}, {E::Text{"b"}}}},
        // Counts of the message's start and of the top level, whatever the event says it is.
        {&anthropic,
         R"({"message":{"usage":{"input_tokens":9,"output_tokens":1}},"usage":{"output_tokens":4}})",
         {{E::Usage{9, 4}}}},
        {&responses,
         R"({"type":"response.function_call_arguments.done","output_index":2,"arguments":"{}"})",
         {{E::ToolEnded{"output:2", "{}"}}}},
        {&openAI,
         R"({"choices":[{"delta":{"tool_calls":[{"index":2,"function":{"arguments":"x"}}]}}]})",
         {{E::ToolArguments{"index:2", "x"}}}},
        {&openAI,
         R"({"choices":[{"delta":{"tool_calls":[{"function":{"name":"f"}}]},"finish_reason":"content_filter"}]})",
         {{E::ToolBegan{"index:0", "index:0", "f"}}, {E::Finished{TarvikStopReason::refused}}, {E::Ended{}}}},
        {&openAI,
         R"({"error":{"message":"This model's maximum context length is 8192 tokens","type":"invalid_request_error"}})",
         {{E::Failed{F::contextTooLong(), "This model's maximum context length is 8192 tokens"}}}},
        // An error without words of its own is told in the decoder's, and its own stay empty.
        {&openAI,
         R"({"error":{"type":"server_error"}})",
         {{E::Failed{F::modelUnavailable("openai", "the stream reported an error")}}}},
        // The thinking some models show beside the text, after it within one chunk.
        {&openAI,
         R"({"choices":[{"delta":{"reasoning_content":"hm","content":"a"}},{"delta":{"reasoning_content":""}}]})",
         {{E::Text{"a"}}, {E::Thinking{"hm"}}}},
        // Cache reads come beside the input they are not part of.
        {&anthropic,
         R"({"type":"message_start","message":{"usage":{"input_tokens":5,"cache_read_input_tokens":900}}})",
         {{E::Usage{5, std::nullopt, 900}}}},
        {&openAI,
         R"({"choices":[{"delta":{"content":"a"}},5],"usage":{"prompt_tokens":4}})",
         {{E::Usage{4, std::nullopt}}}},
        {&gemini, R"({"usageMetadata":{"promptTokenCount":1}})", {}},
        {&gemini,
         R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"f","args":{"n":1.50,"s":"\u00e9\/"}}}]}}]})",
         {{E::ToolBegan{"f#0", "f#0", "f"}},
          {E::ToolArguments{"f#0", "{\"n\":1.5,\"s\":\"\u00e9/\"}"}},
          {E::ToolEnded{"f#0"}}}},
        {&gemini,
         R"({"candidates":[{"finishReason":"MAX_TOKENS"}]})",
         {{E::Finished{TarvikStopReason::lengthCapped}}, {E::Ended{}}}},
        {&gemini,
         R"({"candidates":[{"content":{"parts":[{"text":"hm","thought":true},{"text":"a","thought":false}]}}]})",
         {{E::Thinking{"hm"}}, {E::Text{"a"}}}},
        {&gemini,
         R"({"error":{"code":503,"message":"The model is overloaded.","status":"UNAVAILABLE"}})",
         {{E::Failed{F::modelUnavailable("google", "The model is overloaded."), "The model is overloaded."}}}},
        {&responses, R"({"type":"response.output_item.added","output_index":3,"item":{"type":"message"}})", {}},
        {&responses, R"({"type":"response.function_call_arguments.delta","delta":"{"})", {}}, // no output index: no key
        {&responses,
         R"({"type":"response.incomplete","response":{"status":"incomplete",)"
         R"("incomplete_details":{"reason":"max_output_tokens"}}})",
         {{E::Finished{TarvikStopReason::lengthCapped}}, {E::Ended{}}}},
        {&responses,
         R"({"type":"response.failed","response":{"status":"failed","error":{"code":"server_error","message":"boom"}}})",
         {{E::Failed{F::modelUnavailable("openai-responses", "boom"), "boom"}}}},
        {&responses,
         R"({"type":"error","code":"rate_limit_exceeded","message":"slow down"})",
         {{E::Failed{F::rateLimited("openai-responses"), "slow down"}}}},
        // The end repeats the whole text: its own, else the output's parts joined.
        {&responses,
         R"({"type":"response.completed","response":{"status":"completed","output_text":"",)"
         R"("output":[{"content":[{"text":"x"},{"text":"y"}]},{"type":"reasoning"}]}})",
         {{E::Finished{TarvikStopReason::finished}}, {E::Ended{"xy"}}}},
        {&responses,
         R"({"type":"response.completed","response":{"status":"completed","output_text":"whole","output":[5]}})",
         {{E::Finished{TarvikStopReason::finished}}, {E::Ended{"whole"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        // The lists are compared in order, so in a payload that closes the answer the stop reason
        // must come before Ended, and a call begun in the same payload before both.
        EXPECT_EQ(c.decoder->events(c.payload), c.events);
    }
}

TEST(StreamDecoders, AssembleRecordedStreamsWhateverTheChunking)
{
    const TarvikAnthropicStream anthropic;
    const TarvikOpenAIStream openAI;
    const TarvikGeminiStream gemini;
    const TarvikOpenAIResponsesStream responses;
    struct Case {
        std::string fixture;
        const TarvikStreamDecoder* decoder;
        TarvikModelReply reply;
        std::string thinking;
        // Empty unless a case names a failure, so a stream without one here must finish without
        // throwing.
        std::optional<F> failure = std::nullopt;
    };
    // A reply is given as text, calls, stop, input tokens, output tokens and, where there are any,
    // reasoning blocks. Those blocks are signed thinking for Anthropic and a signature tied to a
    // call's id for Gemini. The Responses stream reports thinking as well but leaves no block in
    // its reply.
    const std::vector<Case> cases = {
        {"anthropic-text.sse", &anthropic, {"Hello, world — ünïcode", {}, TarvikStopReason::finished, 25, 15}, ""},
        {"anthropic-thinking-tools.sse",
         &anthropic,
         {"Reading both files.",
          {{"toolu_01", "read_file", R"({"path": "src/main.c"})"}, {"toolu_02", "list_files", "{}"}},
          TarvikStopReason::toolUse,
          410,
          89,
          // The thinking goes back signed, as the whole answer would have given it.
          {R"({"type":"thinking","thinking":"The person wants the file. I should read it first.",)"
           R"("signature":"EqQBCgIYAhIM"})"}},
         "The person wants the file. I should read it first."},
        // An error event mid-stream is the stream's failure.
        {"anthropic-error.sse",
         &anthropic,
         {"Partial ans", {}, TarvikStopReason::unknown, 12, 1},
         "",
         F::modelUnavailable("anthropic", "Overloaded")},
        {"openai-text.sse", &openAI, {"Hello, world", {}, TarvikStopReason::finished, 9, 12}, ""},
        {"openai-tools.sse",
         &openAI,
         {"",
          {{"call_A", "read_file", R"({"path": "a.txt"})"}, {"call_B", "git_status", "{}"}},
          TarvikStopReason::toolUse,
          120,
          30},
         ""},
        // Cut off without its end: no stop reason is made up, and finishing fails.
        {"openai-cut.sse",
         &openAI,
         {"The answer is forty", {}, TarvikStopReason::unknown, std::nullopt, std::nullopt},
         "",
         F::network("the answer stream stopped before its end")},
        {"gemini-text.sse", &gemini, {"Hello there", {}, TarvikStopReason::finished, 8, 3}, ""},
        {"gemini-tools.sse",
         &gemini,
         {"Looking.",
          {{"lookup#1", "lookup", R"({"q":"tides","n":2})"}, {"lookup#2", "lookup", "{}"}},
          TarvikStopReason::toolUse, // Gemini says STOP, as its whole answers do
          30,
          12,
          {R"({"callID":"lookup#1","thoughtSignature":"c2lnbmVk"})"}},
         ""},
        {"responses-tools.sse",
         &responses,
         {"Reading it\u2028now.", {{"call_9", "read_file", R"({"path":"a.txt"})"}}, TarvikStopReason::toolUse, 50, 20},
         "Check the file."},
    };
    for (const Case& c : cases) {
        const std::string stream = kitFixture("streams/" + c.fixture);
        // One byte at a time splits each multi-byte character and each CRLF, 7 cuts at uneven
        // places, and the full size feeds the stream whole. The three must give the same result,
        // since a network may cut a stream anywhere.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, stream.size()}) {
            SCOPED_TRACE(c.fixture + " in chunks of " + std::to_string(chunk));
            const Played played = play(stream, *c.decoder, chunk);
            EXPECT_EQ(played.reply, c.reply);
            EXPECT_EQ(played.thinking, c.thinking);
            EXPECT_EQ(played.failure, c.failure);
        }
    }
    // The stream breaks off inside an event, so its last bytes never became text: the reply ends
    // at "forty", while "-tw" waits in the remainder and can still be looked at there.
    EXPECT_NE(play(kitFixture("streams/openai-cut.sse"), openAI, 64).remainder.find("-tw"), std::string::npos);
}

} // namespace
