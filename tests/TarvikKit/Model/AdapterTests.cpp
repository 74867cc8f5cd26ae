/*
 * Checks the adapters that turn one provider-neutral request into an HTTP request and a provider's
 * answer back into a neutral reply or failure. Nothing goes over the network: encode, decode and
 * failure are called directly, with fixtures for the recorded bodies. One table runs the four
 * adapters through the same conversation, and the later tests take up rules in which the providers
 * differ. Reasoning blocks and call ids matter across turns, because what decode returns has to be
 * handed back to encode in the next request.
 */
#include "TarvikKit/Model/AnthropicAdapter.hpp"
#include "TarvikKit/Model/GeminiAdapter.hpp"
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/OpenAICompatibleAdapter.hpp"
#include "TarvikKit/Model/OpenAIResponsesAdapter.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Http.hpp"

#include "TarvikKit/Fixtures.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Call = TarvikModelMessage::Call;
using F = TarvikModelFailure;
using tarvik::testing::kitFixture;

// The conversation every adapter's recorded request is made from: instructions out of trust
// order, an assistant turn with text, reasoning of two providers and two calls (one with
// arguments that are no object), the results (one failed), and a tool whose schema is no JSON
// object.
TarvikModelRequest conversation()
{
    // The reasoning blocks are JSON held as strings, in two shapes: a typed thinking block with
    // its signature, and a signature tied to a call by its id, here c1. Each adapter has to pick
    // out the shape it understands.
    TarvikModelMessage asked{TarvikRole::assistant,
                             "Reading.",
                             {{"c1", "read_file", R"({"path":"notes.txt"})"}, {"c2", "list_files", "[1]"}},
                             {},
                             {R"({"type":"thinking","thinking":"Need the notes.","signature":"sig1"})",
                              R"({"callID":"c1","thoughtSignature":"c2lnRw=="})"}};
    // The effort is written "High" on purpose, since labels are accepted in any case and the chat
    // completions adapter sends this one as "high".
    return {{"x", "m-1", "High", false},
            {{"Outside note", TarvikTrust::external, "web"},
             {"Be exact.", TarvikTrust::system, "tarvik"},
             {"Use metric.", TarvikTrust::user, "you"}},
            {TarvikModelMessage::user("Read the notes."),
             asked,
             {TarvikRole::user, "", {}, {{"c1", "ok", false}, {"c2", "no such folder", true}}}},
            {{"read_file", "Reads a file.", R"({"type":"object","properties":{"path":{"type":"string"}}})"},
             {"list_files", "Lists files.", "not json"}},
            4096};
}

nlohmann::json body(const tarvik::http::Request& request)
{
    // Comparing parsed JSON keeps key order and spacing out of the tests. A body that is not JSON
    // throws here and fails the test.
    return nlohmann::json::parse(request.body);
}

// Copies the headers into plain pairs that can be compared as a whole. Order and repeats are kept,
// so the expected lists below fix the order of the headers as well.
std::vector<std::pair<std::string, std::string>> headers(const tarvik::http::Request& request)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& header : request.headers)
        found.emplace_back(header.name, header.value);
    return found;
}

// One adapter with what it should send and return. The name also selects the fixtures: "openai"
// reads adapters/openai-request.json and adapters/openai-reply.json.
struct Recorded {
    std::string name;
    std::shared_ptr<const TarvikProviderAdapter> adapter;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    TarvikModelReply reply;
};

std::vector<Recorded> recorded()
{
    // In the Gemini row the two calls go to the same function, so their ids are told apart by a
    // number, lookup#1 and lookup#2. The signature in the reasoning block refers to the first of
    // these ids, which is how it finds its call again when the turn is sent back.
    return {
        {"openai",
         std::make_shared<TarvikOpenAICompatibleAdapter>(TarvikOpenAICompatibleAdapter::openAI()),
         "https://api.openai.com/v1/chat/completions",
         {{"Authorization", "Bearer sk-key"}, {"content-type", "application/json"}},
         {"",
          {{"call_1", "read_file", R"({"path":"a.txt"})"}, {"call_3", "list_files", "{}"}},
          TarvikStopReason::toolUse,
          52,
          17}},
        {"anthropic",
         std::make_shared<TarvikAnthropicAdapter>("https://api.anthropic.com/v1/messages"),
         "https://api.anthropic.com/v1/messages",
         {{"x-api-key", "sk-key"}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}},
         {"Let me look.",
          {{"toolu_1", "read_file", R"({"path":"a.txt"})"}, {"toolu_3", "list_files", "{}"}},
          TarvikStopReason::toolUse,
          100,
          40,
          {R"({"type":"thinking","thinking":"Check first.","signature":"sigA"})"}}},
        {"responses",
         std::make_shared<TarvikOpenAIResponsesAdapter>(TarvikOpenAIResponsesAdapter::openAI()),
         "https://api.openai.com/v1/responses",
         {{"Authorization", "Bearer sk-key"}, {"content-type", "application/json"}},
         {"Two parts.",
          {{"call_9", "lookup", R"({"q":"x"})"}, {"call_10", "no_args", "{}"}},
          TarvikStopReason::toolUse,
          30,
          12}},
        {"gemini",
         std::make_shared<TarvikGeminiAdapter>("https://gemini.test"),
         "https://gemini.test/v1beta/models/m-1:generateContent",
         {{"x-goog-api-key", "sk-key"}, {"content-type", "application/json"}},
         {"Checking.",
          {{"lookup#1", "lookup", R"({"q":"tides"})"}, {"lookup#2", "lookup", "{}"}},
          TarvikStopReason::toolUse,
          21,
          9,
          {R"({"callID":"lookup#1","thoughtSignature":"c2lnQQ=="})"}}},
    };
}

TEST(Adapters, RoundTripTheirRecordedRequestsAndReplies)
{
    for (const Recorded& r : recorded()) {
        SCOPED_TRACE(r.name);
        const tarvik::http::Request request = r.adapter->encode(conversation(), "sk-key");
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url, r.url);
        EXPECT_EQ(request.timeout, std::chrono::seconds(60));
        EXPECT_EQ(headers(request), r.headers);
        EXPECT_EQ(body(request), nlohmann::json::parse(kitFixture("adapters/" + r.name + "-request.json")));
        // The whole reply is compared, so text, calls, stop reason, counts and reasoning blocks
        // all have to match.
        EXPECT_EQ(r.adapter->decode(kitFixture("adapters/" + r.name + "-reply.json")), r.reply);
    }
}

TEST(Adapters, LeaveOutWhatTheRequestDoesNotHave)
{
    // Effort, instructions, messages and tools are all missing; just the model and the output cap
    // remain.
    const TarvikModelRequest bare{{"x", "m-1", std::nullopt, false}, {}, {}, {}, 100};
    for (const Recorded& r : recorded()) {
        SCOPED_TRACE(r.name);
        const nlohmann::json sent = body(r.adapter->encode(bare, "k"));
        // The list mixes the key names of several providers and is tried on each adapter. An empty
        // value sent under one of these keys would fail as well, because the key itself must be
        // gone.
        for (const char* key :
             {"system", "tools", "thinking", "instructions", "reasoning", "reasoning_effort", "systemInstruction"})
            EXPECT_FALSE(sent.contains(key)) << key;
        if (r.name == "openai") {
            EXPECT_EQ(sent["messages"], nlohmann::json::array()); // no system message either
        }
    }
}

TEST(Adapters, SendTheEffortOnlyWhereTheProviderTakesIt)
{
    TarvikModelRequest request{{"x", "m", "High", false}, {}, {TarvikModelMessage::user("hi")}, {}, 32768};
    EXPECT_EQ(body(TarvikOpenAICompatibleAdapter::openAI().encode(request, "k"))["reasoning_effort"], "high");
    // The same adapter class serves both providers, and whether the effort is sent depends on
    // which of them it was made for.
    EXPECT_FALSE(body(TarvikOpenAICompatibleAdapter::kimi().encode(request, "k")).contains("reasoning_effort"));
    // A label no provider takes asks for the middle rather than being sent on to be refused.
    request.model.effort = "";
    // An empty label is not the same as no label: this one asks for "medium", while a request
    // without an effort leaves the key out, as the test above shows.
    EXPECT_EQ(body(TarvikOpenAIResponsesAdapter::openAI().encode(request, "k"))["reasoning"]["effort"], "medium");
    // The Gemini body must be the same with an empty effort as with none, so the two are compared
    // as complete text.
    EXPECT_EQ(
        body(TarvikGeminiAdapter("h").encode(request, "k")).dump(),
        body(TarvikGeminiAdapter("h").encode({{"x", "m", std::nullopt, false}, {}, request.messages, {}, 32768}, "k"))
            .dump());
}

TEST(Adapters, ChatCompletionsSendResultsBeforeTheTextOfTheSameMessage)
{
    // The user message holds two results and a text, which chat completions cannot carry in one
    // message. Each result becomes a "tool" message of its own, and these go first because the
    // results have to follow the assistant's calls directly. The assistant message has neither
    // text nor calls and is dropped.
    const TarvikModelRequest request{
        {"x", "m", std::nullopt, false},
        {},
        {{TarvikRole::user, "Next?", {}, {{"a", "1", false}, {"b", "2", true}}}, {TarvikRole::assistant, "", {}, {}}},
        {},
        10};
    const nlohmann::json messages = body(TarvikOpenAICompatibleAdapter::kimi().encode(request, "k"))["messages"];
    // Result b is marked as failed, but its message has no field for that; just its content is
    // sent.
    EXPECT_EQ(messages, nlohmann::json::parse(R"([{"role":"tool","tool_call_id":"a","content":"1"},
        {"role":"tool","tool_call_id":"b","content":"2"},{"role":"user","content":"Next?"}])"));
}

// The thinking budget stays below the output cap, as the provider requires, and thinking is left
// off where the provider would refuse it.
TEST(Adapters, AnthropicFitsTheThinkingBudgetUnderTheOutputCap)
{
    const TarvikAnthropicAdapter adapter("https://a.test/v1/messages");
    // Returns the thinking budget the adapter asks for, or -1 when the body has no thinking at
    // all. The default history is a single user message, so no tool turn is open unless a test
    // passes one.
    const auto thinking = [&](std::optional<std::string> effort, std::int64_t cap,
                              std::vector<TarvikModelMessage> messages = {TarvikModelMessage::user("hi")}) {
        const nlohmann::json sent = body(
            adapter.encode({{"anthropic", "m", effort, false}, {}, messages, {}, cap}, "k"));
        return sent.contains("thinking") ? sent["thinking"]["budget_tokens"].get<std::int64_t>() : std::int64_t{-1};
    };
    // Labels are matched without regard to case, and different words can mean the same level:
    // "HIGH" and "maximum" both give 16384. An empty label gets the medium 8192, while no label at
    // all switches thinking off.
    EXPECT_EQ(thinking("HIGH", 65536), 16384);
    EXPECT_EQ(thinking("maximum", 65536), 16384);
    EXPECT_EQ(thinking("fast", 65536), 2048);
    EXPECT_EQ(thinking("medium", 65536), 8192);
    EXPECT_EQ(thinking("", 65536), 8192);
    // The usual 16384 for "high" would not fit under a cap of 8192, so the budget shrinks to 4096
    // and leaves room for the answer.
    EXPECT_EQ(thinking("high", 8192), 4096); // never at or above max_tokens
    EXPECT_EQ(thinking("low", 2000), -1);    // no budget the provider accepts fits
    EXPECT_EQ(thinking(std::nullopt, 65536), -1);

    // A tool turn being answered must open with its thinking; without any, no thinking is asked.
    const TarvikModelMessage calledBare{TarvikRole::assistant, "", {{"c", "t", "{}"}}, {}};
    // With this result as the last message the tool turn is still open, so the assistant message
    // before it decides whether thinking may be asked for.
    const TarvikModelMessage answered{TarvikRole::user, "", {}, {{"c", "done", false}}};
    EXPECT_EQ(thinking("high", 65536, {TarvikModelMessage::user("go"), calledBare, answered}), -1);
    TarvikModelMessage calledWithThinking = calledBare;
    calledWithThinking.reasoningBlocks = {R"({"callID":"c","thoughtSignature":"s"})"}; // not Anthropic's
    // A block is present, but it has the shape of a call signature and does not count as thinking,
    // so the answer is the same as without any block.
    EXPECT_EQ(thinking("high", 65536, {TarvikModelMessage::user("go"), calledWithThinking, answered}), -1);
    // A redacted block has no readable text but does count as thinking, so the full budget for
    // "high" comes back.
    calledWithThinking.reasoningBlocks = {R"({"type":"redacted_thinking","data":"xyz"})"};
    EXPECT_EQ(thinking("high", 65536, {TarvikModelMessage::user("go"), calledWithThinking, answered}), 16384);
}

// Gemini refuses a function call it signed when the signature does not come back beside it.
TEST(Adapters, GeminiSendsEachCallsSignatureBackWithTheCall)
{
    const TarvikGeminiAdapter adapter("https://g.test");
    // The reply is decoded first and then sent back as the assistant's turn. Its calls and
    // reasoning blocks must both be passed on: the signature lives in the blocks, apart from the
    // call it belongs to.
    const TarvikModelReply reply = adapter.decode(kitFixture("adapters/gemini-reply.json"));
    const TarvikModelRequest next{
        {"google", "m", std::nullopt, false},
        {},
        {TarvikModelMessage::user("Tides?"),
         {TarvikRole::assistant, reply.text, reply.toolCalls, {}, reply.reasoningBlocks},
         {TarvikRole::user, "", {}, {{"lookup#1", "high", false}, {"lookup#2", "low", false}}}},
        {},
        100};
    // The second entry of contents is the assistant's turn. Its text comes first, then the calls
    // in their order, and the signature appears just beside the first call, because the reply held
    // none for the second.
    const nlohmann::json parts = body(adapter.encode(next, "k"))["contents"][1]["parts"];
    EXPECT_EQ(parts, nlohmann::json::parse(R"([{"text":"Checking."},
        {"functionCall":{"name":"lookup","args":{"q":"tides"}},"thoughtSignature":"c2lnQQ=="},
        {"functionCall":{"name":"lookup","args":{}}}])"));
    // Gemini matches a result to its call by the function's name, not by our call id.
    EXPECT_EQ(body(adapter.encode(next, "k"))["contents"][2]["parts"], nlohmann::json::parse(R"([
        {"functionResponse":{"name":"lookup","response":{"content":"high"}}},
        {"functionResponse":{"name":"lookup","response":{"content":"low"}}}])"));
}

TEST(Adapters, GeminiKeepsThoughtsOutOfTheAnswer)
{
    const TarvikGeminiAdapter adapter("https://g.test");
    // The part flagged as a thought has to be left out, or the model's reasoning would be shown as
    // the beginning of its answer.
    const TarvikModelReply reply = adapter.decode(R"({"candidates":[{"content":{"parts":[
        {"text":"Let me think about tides.","thought":true},{"text":"High at noon."}]},"finishReason":"STOP"}]})");
    EXPECT_EQ(reply.text, "High at noon.");
    EXPECT_EQ(reply.stop, TarvikStopReason::finished);
}

TEST(Adapters, GeminiEscapesTheModelIdAsOnePathSegment)
{
    const TarvikGeminiAdapter adapter("https://g.test");
    const auto url = [&](const std::string& model) {
        return adapter.encode({{"google", model, std::nullopt, false}, {}, {}, {}, 1}, "k").url;
    };
    EXPECT_EQ(url("gemini-2.5-pro"), "https://g.test/v1beta/models/gemini-2.5-pro:generateContent");
    // A slash left as it is would add path segments, a question mark would start the query and a
    // hash the fragment, so :generateContent would no longer end the path. Dots need no escaping
    // and stay, which also keeps ids such as gemini-2.5-pro readable.
    EXPECT_EQ(url("../../upload?key=1#x y"),
              "https://g.test/v1beta/models/..%2F..%2Fupload%3Fkey%3D1%23x%20y:generateContent");
    // The model is named in the address alone and must not be repeated in the body.
    EXPECT_FALSE(body(adapter.encode({{"google", "m", std::nullopt, false}, {}, {}, {}, 1}, "k")).contains("model"));
}

TEST(Adapters, ReportUnreadableRepliesAsTheirReaderSays)
{
    struct Case {
        std::shared_ptr<const TarvikProviderAdapter> adapter;
        std::string body;
        std::string message;
    };
    const auto openAI = std::make_shared<TarvikOpenAICompatibleAdapter>(TarvikOpenAICompatibleAdapter::openAI());
    // The addresses here are mere placeholders, since decode takes just the body and no request is
    // sent.
    const auto anthropic = std::make_shared<TarvikAnthropicAdapter>("a");
    const auto responses = std::make_shared<TarvikOpenAIResponsesAdapter>(TarvikOpenAIResponsesAdapter::openAI());
    const auto gemini = std::make_shared<TarvikGeminiAdapter>("g");
    // An empty list of choices and a first choice that is not an object give the same message, so
    // a caller cannot tell the two apart.
    const Case cases[] = {
        {openAI, "[]", "reply was not a JSON object"},
        {openAI, R"({"choices":[]})", "no choices in reply"},
        {openAI, R"({"choices":[1]})", "no choices in reply"},
        {anthropic, "[1]", "reply was not a JSON object"},
        {responses, "{}", "no output in reply"},
        {gemini, R"({"candidates":[]})", "no candidates in reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The exception is caught by hand because its content is compared, not just its type.
        // ADD_FAILURE reports a decode that returns normally, and an exception of another type
        // passes through and fails the test.
        try {
            c.adapter->decode(c.body);
            ADD_FAILURE() << "decoded";
        } catch (const TarvikModelFailure& failure) {
            EXPECT_EQ(failure, F::malformedReply(c.message));
        }
    }
    // A number out of range is the reader's error too, not the JSON library's own.
    for (const char* notJSON : {"not json", R"({"usage":{"input_tokens":1e400}})"})
        EXPECT_THROW(anthropic->decode(notJSON), tarvik::json::DecodeError) << notJSON;

    // Odd shapes degrade instead of failing.
    EXPECT_EQ(anthropic->decode(R"({"stop_reason":"pause_turn"})"),
              (TarvikModelReply{"", {}, TarvikStopReason::unknown, std::nullopt, std::nullopt}));
    // These candidates have no content at all, yet the reply is still read and its finish reason
    // decides how it stopped.
    EXPECT_EQ(gemini->decode(R"({"candidates":[{"finishReason":"SAFETY"}]})").stop, TarvikStopReason::refused);
    EXPECT_EQ(gemini->decode(R"({"candidates":[{"finishReason":"MAX_TOKENS"}]})").stop, TarvikStopReason::lengthCapped);
    // Without a status the reply counts as finished. The next check has the status "incomplete"
    // with the reason max_output_tokens, which marks the text as cut off by the cap.
    EXPECT_EQ(responses->decode(R"({"output":[{"type":"message","content":[{"text":"cut"}]}]})").stop,
              TarvikStopReason::finished);
    EXPECT_EQ(responses
                  ->decode(R"({"status":"incomplete","incomplete_details":{"reason":"max_output_tokens"},)"
                           R"("output":[{"type":"message","content":[{"text":"cu"}]}]})")
                  .stop,
              TarvikStopReason::lengthCapped);
}

TEST(Adapters, MapUnsuccessfulAnswersToFailures)
{
    // The message says nothing about length, so just the code can reveal the cause. Status 400
    // with this body means the context is too long, but 404 still means the model is unavailable,
    // so the status is judged first.
    const std::string contextCode = R"({"error":{"message":"It failed","code":"context_length_exceeded"}})";
    // The text is pasted into the JSON as it is, so it must not contain quotes or backslashes.
    const auto message = [](const std::string& text) { return R"({"error":{"message":")" + text + R"("}})"; };
    struct Case {
        std::shared_ptr<const TarvikProviderAdapter> adapter;
        std::int64_t status;
        std::string body;
        TarvikModelFailure expected;
    };
    const auto openAI = std::make_shared<TarvikOpenAICompatibleAdapter>(TarvikOpenAICompatibleAdapter::openAI());
    const auto anthropic = std::make_shared<TarvikAnthropicAdapter>("a");
    const auto responses = std::make_shared<TarvikOpenAIResponsesAdapter>(TarvikOpenAIResponsesAdapter::openAI());
    const auto gemini = std::make_shared<TarvikGeminiAdapter>("g");
    // The same answer can mean different things to different providers, so the rules cannot simply
    // be shared. Status 413 is a context that is too long for Anthropic but a plain refusal for
    // the responses adapter, and 500 is a refusal for Anthropic but an unavailable model for
    // Gemini. Gemini also reports a bad key with status 400, which just the message reveals.
    // Phrases are matched without regard to case, and a body without a readable message is
    // described by its status, as in "HTTP 502".
    const Case cases[] = {
        {openAI, 403, "", F::noCredentials("openai")},
        {openAI, 404, contextCode, F::modelUnavailable("openai", "It failed")},
        {openAI, 429, "", F::rateLimited("openai")},
        {openAI, 400, contextCode, F::contextTooLong()},
        {openAI, 400, message("This model's maximum CONTEXT Length is 8k"), F::contextTooLong()},
        {openAI, 400, message("Bad input"), F::refusedByProvider("Bad input")},
        {openAI, 502, "<html>bad gateway</html>", F::modelUnavailable("openai", "HTTP 502")},
        {anthropic, 401, "", F::noCredentials("anthropic")},
        {anthropic, 529, message("Overloaded"), F::modelUnavailable("anthropic", "Overloaded")},
        {anthropic, 413, "", F::contextTooLong()},
        {anthropic, 400, message("prompt is too long"), F::contextTooLong()},
        {anthropic, 500, message("Internal error"), F::refusedByProvider("Internal error")},
        {anthropic, 418, "", F::refusedByProvider("HTTP 418")},
        {responses, 429, "", F::rateLimited("openai-responses")},
        {responses, 400, message("Exceeds the Context Length"), F::contextTooLong()},
        {responses, 413, "", F::refusedByProvider("HTTP 413")},
        {responses, 503, message("busy"), F::modelUnavailable("openai-responses", "busy")},
        {gemini, 400, message("API Key not valid."), F::noCredentials("google")},
        {gemini, 400, message("The prompt is too long"), F::refusedByProvider("The prompt is too long")},
        {gemini, 404, message("no such model"), F::modelUnavailable("google", "no such model")},
        {gemini, 500, "", F::modelUnavailable("google", "HTTP 500")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        // The failure is returned as a value and not thrown, even when the body is empty or HTML.
        EXPECT_EQ(c.adapter->failure(c.status, c.body), c.expected);
    }
}

TEST(Adapters, SchemaObjectKeepsOnlyJSONObjects)
{
    // The fallback for a schema that cannot be used is an object without properties, so a tool
    // with a broken schema is still offered, as one that takes no described arguments.
    const nlohmann::json empty = {{"type", "object"}, {"properties", nlohmann::json::object()}};
    for (const char* text : {"[1]", "", "nope", "null", "\"s\""})
        EXPECT_EQ(nlohmann::json::parse(schemaObject(text).dump()), empty) << text;
    // What counts is that the text is a JSON object, not that it describes one: a schema of type
    // "string" passes unchanged. Writing it out and parsing it again keeps key order out of the
    // comparison.
    EXPECT_EQ(nlohmann::json::parse(schemaObject(R"({"type":"string"})").dump()), nlohmann::json({{"type", "string"}}));
}

} // namespace
