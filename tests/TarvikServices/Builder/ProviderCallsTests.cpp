/*
 * Runs the builder's agent over real HTTP against a scripted loopback server and checks both
 * directions: the request body and headers each provider receives, and the reply, partial texts,
 * token counts or error made from its answer. The ProviderCalls tests call the providers directly
 * with keys from an in-memory keychain, each case installing a reply before it makes the call. Two
 * further fixtures sign a person in and send the same calls through a local backend, once to a
 * loopback provider and once to shipped recordings. The closing tests need no server and cover
 * error wording and the line cutter on which the streams depend.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ProviderEvents.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/LineCutter.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/ModelCatalogue/ServerCredits.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <variant>

namespace {

using tarvik::testing::LoopbackServer;
using tarvik::testing::ScopedEnvironment;
using Json = tarvik::json::Value;

using tarvik::testing::anthropicStop;
using tarvik::testing::anthropicText;
using tarvik::testing::anthropicThinking;
using tarvik::testing::dataLine;

// Wraps a delta in the chat-completions event shape. Without a second argument finish_reason is
// sent as null, which is how a stream marks a chunk that isn't its last.
std::string chatChunk(const Json& delta, const Json& finish = nullptr)
{
    return dataLine({{"choices", Json::array({{{"delta", delta}, {"finish_reason", finish}}})}});
}

Json userTurn(const std::string& text)
{
    return Json::array({{{"role", "user"}, {"content", text}}});
}

// What a call ended in: its reply, or the error it threw.
using Outcome = std::variant<std::string, TarvikAgentError, TarvikKieError>;

// Turns the two error types the agent is expected to throw into values, so a table can hold
// replies and failures side by side. Anything else passes through and fails the test as an
// unexpected exception.
Outcome outcomeOf(const std::function<std::string()>& call)
{
    try {
        return call();
    } catch (const TarvikAgentError& error) {
        return error;
    } catch (const TarvikKieError& error) {
        return error;
    }
}

// Makes outcomes comparable as text, which also gives readable failures. The prefix keeps a reply
// from equalling an error with the same words, and the kind number separates agent errors whose
// descriptions happen to agree.
std::string describe(const Outcome& outcome)
{
    if (const auto* text = std::get_if<std::string>(&outcome))
        return "reply: " + *text;
    if (const auto* error = std::get_if<TarvikAgentError>(&outcome))
        return "agent error " + std::to_string(static_cast<int>(error->kind())) + ": " + error->errorDescription();
    return "kie error: " + std::get<TarvikKieError>(outcome).errorDescription();
}

// Every provider pointed at one loopback server, an in-memory keychain holding a key for each,
// and nobody signed in: calls go straight to the providers.
class ProviderCalls : public ::testing::Test {
protected:
    // The in-memory store has to be installed before the first key is set, or the keys would go to
    // whatever store was in use. Each key is "key-" plus its account name, so the authorization
    // header of a request tells which account was read.
    void SetUp() override
    {
        TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
        for (const char* account : {"agent.xai", "agent.kimi", "agent.openai", "kie.api"})
            TarvikKeychain::set(std::string("key-") + account, account);
        agent = TarvikAppBuilderAgent("sk-ant", std::make_shared<tarvik::http::CurlHttpClient>());
    }
    // Puts in a fresh, empty store so that the keys set here don't reach the tests that follow.
    void TearDown() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }

    // Needs at least one request to have arrived, since back() on an empty list is undefined.
    Json lastBody() const { return tarvik::json::parse(server.requests().back().body); }
    // The last body as parsed JSON, whose keys may come in any order.
    nlohmann::json lastBodyParsed() const { return nlohmann::json::parse(server.requests().back().body); }
    // Sends the expected value through text into the same type as lastBodyParsed(), so that the
    // comparison ignores the order of keys on both sides.
    static nlohmann::json parsed(const Json& value) { return nlohmann::json::parse(tarvik::json::dump(value)); }

    tarvik::testing::TarvikHome home;
    // Has to stay above the environment members: members are initialised in the order of their
    // declaration, and those below ask the server for its URL. Separate path prefixes let one
    // server tell the providers apart.
    LoopbackServer server;
    ScopedEnvironment anthropic{"TARVIK_ANTHROPIC_API", server.url("")};
    ScopedEnvironment openAI{"TARVIK_OPENAI_API", server.url("/openai")};
    ScopedEnvironment xai{"TARVIK_XAI_API", server.url("/xai")};
    ScopedEnvironment moonshot{"TARVIK_MOONSHOT_API", server.url("/moonshot")};
    ScopedEnvironment kie{"TARVIK_KIE_API", server.url("/kie")};
    // A placeholder without a client, replaced in SetUp before a test body runs.
    TarvikAppBuilderAgent agent{"", nullptr};
};

TEST_F(ProviderCalls, AnthropicStreamsTextAndThoughtAndSendsItsDocumentedRequest)
{
    // Each string is a chunk of its own, so the reader sees arbitrary cuts and not one event at a
    // time. The ping line has no data and must add nothing to the reply.
    server.replyChunked(
        "/v1/messages",
        {dataLine({{"type", "message_start"},
                   {"message", {{"usage", {{"input_tokens", 120}, {"cache_read_input_tokens", 900}}}}}}),
         anthropicThinking("Plan"), anthropicThinking(" it."), anthropicText("Hel"),
         // An event cut between two packets is read once, whole.
         anthropicText("lo").substr(0, 20), anthropicText("lo").substr(20), "event: ping\n",
         dataLine({{"type", "message_delta"},
                   {"delta", {{"stop_reason", "end_turn"}}},
                   {"usage", {{"output_tokens", 42}}}})},
        {.contentType = "text/event-stream"});
    std::vector<std::string> partials;
    std::vector<std::string> thoughts;
    auto request = TarvikAgentRequest::make("claude-x", "high", true);
    // Both callbacks get the whole text so far and not the new piece, so the receiver can replace
    // what it shows.
    const std::string reply = agent.completeOnce(
        userTurn("a habit tracker"), request, "SYSTEM", [&](const std::string& text) { partials.push_back(text); },
        [&](const std::string& text) { thoughts.push_back(text); });

    EXPECT_EQ(reply, "Hello");
    EXPECT_EQ(partials, (std::vector<std::string>{"Hel", "Hello"}));
    EXPECT_EQ(thoughts, (std::vector<std::string>{"Plan", "Plan it."}));
    // Input is the plain and the cached count together, 120 + 900 = 1020. It arrives in
    // message_start, while the output count of 42 comes with message_delta, so the total is
    // gathered over the stream.
    EXPECT_EQ(TarvikAppBuilderAgent::lastTokens(), TarvikTokenCount(1020, 42)) << "the cached input counts too";
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.header("x-api-key"), "sk-ant");
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    // The body is compared as a whole, so an extra field fails as much as a missing one. The
    // effort travels in output_config, apart from the thinking settings.
    const Json expected = {
        {"model", "claude-x"},
        {"max_tokens", 64000},
        {"stream", true},
        {"system", Json::array({{{"type", "text"}, {"text", "SYSTEM"}, {"cache_control", {{"type", "ephemeral"}}}}})},
        {"messages", userTurn("a habit tracker")},
        {"thinking", {{"type", "adaptive"}, {"display", "summarized"}}},
        {"output_config", {{"effort", "high"}}}};
    EXPECT_EQ(lastBodyParsed(), parsed(expected));
}

// However an event is written (escapes, repeated or reordered keys, spaces, a byte order mark, token
// counts beside the text, invalid JSON), its text counts exactly as a reading of the whole event
// into JSON takes it.
TEST_F(ProviderCalls, AnthropicEventsCountAsTheirWholeJsonReads)
{
    // A fragment without its opening brace, so that a case can put a brace, a byte order mark or
    // nothing unusual in front and finish the object as it likes.
    const std::string delta = R"("type":"content_block_delta","index":0,"delta":)";
    // Any shortcut in reading must agree with a full JSON parse. With repeated keys the last one
    // wins, so "first" then "second" gives "second", and an event that starts as a ping can end as
    // a delta. Where the parse fails, the whole event is dropped, text included: a lone surrogate,
    // a trailing comma, or 1e400, which is too large for a double. Text of the wrong type, or
    // under a thinking delta, is ignored as well.
    const struct {
        std::string payload;
        std::string reply;
        std::string thought;
        std::int64_t outputTokens = 0;
    } cases[] = {
        {"{" + delta + R"({"type":"text_delta","text":"a\"b\\c\n\t\/"}})", "a\"b\\c\n\t/", ""},
        {"{" + delta + R"({"type":"text_delta","text":"caf\u00e9 \ud83d\ude00"}})", "caf\u00e9 \U0001F600", ""},
        {"{" + delta + R"({"type":"text_delta","text":"lone \ud800"}})", "", ""},
        {"{" + delta + R"({"type":"text_delta","text":"first","text":"second"}})", "second", ""},
        {R"({"delta":{"text":"late","type":"text_delta"},"type":"content_block_delta"})", "late", ""},
        {R"({"type":"ping","type":"content_block_delta","delta":{"type":"text_delta","text":"kept"}})", "kept", ""},
        {R"({ "type" : "content_block_delta" , "delta" : { "type" : "text_delta" , "text" : "ws" } })", "ws", ""},
        {"\xEF\xBB\xBF{" + delta + R"({"type":"text_delta","text":"bom"}})", "bom", ""},
        {"{" + delta + R"({"type":"text_delta","text":5}})", "", ""},
        {"{" + delta + R"({"type":"text_delta","text":"comma"},})", "", ""},
        {R"({"type":"content_block_delta","index":1e400,"delta":{"type":"text_delta","text":"huge"}})", "", ""},
        {"{" + delta + R"("text_delta"})", "", ""},
        {"{" + delta + R"({"type":"thinking_delta","text":"no"}})", "", ""},
        {"{" + delta + R"({"type":"thinking_delta","thinking":"mull"}})", "", "mull"},
        {"{" + delta + R"({"type":"text_delta","text":"counted"},"usage":{"output_tokens":77}})", "counted", "", 77},
        {"[" + std::string(R"({"type":"content_block_delta"})") + "]", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        // The event under test sits between two good ones. Both marks in the reply prove that a
        // bad event neither ends the stream nor swallows its neighbour, and they keep the reply
        // from being empty, which would be an error of its own.
        server.reply("/v1/messages", {.body = anthropicText("<") + "data: " + c.payload + "\n\n" + anthropicText(">")});
        std::string thought;
        // The thought callback assigns and doesn't append, because it is handed the accumulated
        // text each time.
        const std::string reply = agent.completeOnce(userTurn("x"),
                                                     TarvikAgentRequest::make("claude-x", std::nullopt, false), "S", {},
                                                     [&](const std::string& text) { thought = text; });
        EXPECT_EQ(reply, "<" + c.reply + ">");
        EXPECT_EQ(thought, c.thought);
        // The final case expects 0 right after the one that reports 77, so a call must not carry
        // over the count of the call before.
        EXPECT_EQ(TarvikAppBuilderAgent::lastTokens().output, c.outputTokens);
    }
}

TEST_F(ProviderCalls, AnthropicAnswersBecomeTheirErrors)
{
    const std::string model = "claude-x";
    const std::string json500 = R"({"error":{"message":"boom"}})";
    // Text already received doesn't save a reply that ends in max_tokens, a refusal or an error
    // event; other stop reasons leave it alone. For HTTP failures the status picks the error. A
    // 401 ignores the message in its body, while 403 and 500 quote it trimmed, together with the
    // model, and fall back to a general text when the body has none. A retry-after that isn't a
    // number gives a rate limit without a waiting time.
    const struct {
        std::string name;
        LoopbackServer::Reply reply;
        Outcome expected;
    } cases[] = {
        {"cut off", {.body = anthropicText("half") + anthropicStop("max_tokens")}, TarvikAgentError::truncated()},
        {"refusal", {.body = anthropicText("no") + anthropicStop("refusal")}, TarvikAgentError::refused()},
        {"other stop reason keeps the text",
         {.body = anthropicText("done") + anthropicStop("stop_sequence")},
         std::string("done")},
        {"no text",
         {.body = anthropicStop("end_turn")},
         TarvikAgentError::unreadable(TarvikL10n::s("agent.error.empty"))},
        {"error event",
         {.body = anthropicText("a") + dataLine({{"type", "error"}, {"error", {{"message", "Overloaded"}}}})},
         TarvikAgentError::api("Overloaded")},
        {"401", {.status = 401, .body = json500}, TarvikAgentError::unauthorised("Anthropic")},
        {"403 with a message",
         {.status = 403, .body = R"({"error":{"message":"  not here\n"}})"},
         TarvikAgentError::api(TarvikL10n::s("agent.error.forbidden.region") + " (claude-x: not here)")},
        {"403 without one",
         {.status = 403, .body = "{}"},
         TarvikAgentError::api(TarvikL10n::s("agent.error.forbidden", {model}))},
        {"429 with retry-after",
         {.status = 429, .headers = {{"retry-after", "12"}}},
         TarvikAgentError::rateLimited(12)},
        {"429 with a date",
         {.status = 429, .headers = {{"retry-after", "soon"}}},
         TarvikAgentError::rateLimited(std::nullopt)},
        {"500 with a message", {.status = 500, .body = json500}, TarvikAgentError::api("HTTP 500 (claude-x): boom")},
        {"500 without one",
         {.status = 500, .body = "<html>"},
         TarvikAgentError::api(TarvikL10n::s("agent.error.unknown"))},
        {"529", {.status = 529}, TarvikAgentError::overloaded()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply of the case before on the same path, so the cases have to run one
        // after another.
        server.reply("/v1/messages", c.reply);
        const Outcome outcome = outcomeOf([&] {
            return agent.completeOnce(userTurn("x"), TarvikAgentRequest::make(model, std::nullopt, false), "S", {}, {});
        });
        EXPECT_EQ(describe(outcome), describe(c.expected));
    }
    // Whether an error is worth another try is read from its message, so the "HTTP 500" and
    // "Kie.ai 503" wording matters beyond display. The general text carries no status and doesn't
    // count as transient, nor does a rate limit, even with a known wait.
    EXPECT_TRUE(TarvikAppBuilderAgent::isTransient(TarvikAgentError::api("HTTP 500 (claude-x): boom")));
    EXPECT_FALSE(TarvikAppBuilderAgent::isTransient(TarvikAgentError::api(TarvikL10n::s("agent.error.unknown"))));
    EXPECT_TRUE(TarvikAppBuilderAgent::isTransient(TarvikAgentError::api("Kie.ai 503")));
    EXPECT_FALSE(TarvikAppBuilderAgent::isTransient(TarvikAgentError::rateLimited(3)));
}

TEST_F(ProviderCalls, ChatCompletionsKeepReasoningApartAndReadEveryLineEnding)
{
    // CR-only and CR LF line ends, a data line without its space, "[DONE]" before more data.
    const std::string body =
        "data:" + tarvik::json::dump(Json{{"choices", Json::array()}}) + "\r" +
        chatChunk({{"content", "a"}}).substr(0, 30) + chatChunk({{"content", "a"}}).substr(30) + "\r\r" +
        chatChunk({{"reasoning_content", "r"}}) + "data:   " +
        tarvik::json::dump(
            Json{{"choices", Json::array({{{"delta", {{"content", "b"}}}, {"finish_reason", "stop"}}})}}) +
        "  \r\n\r\n" + chatChunk({{"content", ""}}) + "data: [DONE]\r\n" + chatChunk({{"content", "z"}});
    // Cuts after bytes 7 and 47 fall inside lines, the first of them just past "data:" and the
    // start of its JSON, so the lines must be put together across packets.
    server.replyChunked("/xai/v1/chat/completions", {body.substr(0, 7), body.substr(7, 40), body.substr(47)});
    std::vector<std::string> partials;
    std::vector<std::string> thoughts;
    const TarvikAgentRequest request{"Grok", TarvikAgentProvider::xai,    "grok-x",
                                     "high", TarvikAgentThinking::none(), {}};
    const std::string reply = agent.completeOpenAICompatible(
        userTurn("hi"), request, "SYS", [&](const std::string& text) { partials.push_back(text); },
        [&](const std::string& text) { thoughts.push_back(text); });
    // The "z" after "[DONE]" is missing because reading ends at that marker. The empty content
    // adds no partial either: two callbacks for "a" and "ab", and none that repeats the last text.
    // Reasoning goes to its own callback and stays out of the reply.
    EXPECT_EQ(reply, "ab");
    EXPECT_EQ(partials, (std::vector<std::string>{"a", "ab"}));
    EXPECT_EQ(thoughts, (std::vector<std::string>{"r"}));
    // Shows that the key comes from the xAI account of the keychain and not from the "sk-ant" the
    // agent was built with.
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer key-agent.xai");
    // This shape has no separate field for the system text, so it goes in as the first message,
    // and the effort becomes reasoning_effort.
    const Json expected = {
        {"model", "grok-x"},
        {"messages", Json::array({{{"role", "system"}, {"content", "SYS"}}, {{"role", "user"}, {"content", "hi"}}})},
        {"stream", true},
        {"reasoning_effort", "high"}};
    EXPECT_EQ(lastBodyParsed(), parsed(expected));
}

TEST_F(ProviderCalls, ChatCompletionsBodiesAndFailuresFollowTheProvider)
{
    // Effort is sent differently by provider. Kimi gets a "thinking" object, disabled when the
    // effort says so and enabled when there is none, and no reasoning_effort. The others get
    // reasoning_effort, or neither field without an effort. A finish reason of "length" turns the
    // text "o" into a truncation error, and reasoning without content counts as an empty reply.
    const struct {
        std::string name;
        TarvikAgentProvider provider;
        std::optional<std::string> effort;
        LoopbackServer::Reply reply;
        Json thinking;  // the "thinking" sent, null for none
        Json reasoning; // the "reasoning_effort" sent, null for none
        Outcome expected;
    } cases[] = {
        {"kimi disabled",
         TarvikAgentProvider::kimi,
         "disabled",
         {.body = chatChunk({{"content", "k"}})},
         {{"type", "disabled"}},
         nullptr,
         std::string("k")},
        {"kimi without effort",
         TarvikAgentProvider::kimi,
         std::nullopt,
         {.body = chatChunk({{"content", "k"}})},
         {{"type", "enabled"}},
         nullptr,
         std::string("k")},
        {"openai without effort",
         TarvikAgentProvider::openai,
         std::nullopt,
         {.body = chatChunk({{"content", "o"}}, "length")},
         nullptr,
         nullptr,
         TarvikAgentError::truncated()},
        {"only reasoning",
         TarvikAgentProvider::openai,
         "low",
         {.body = chatChunk({{"reasoning_content", "hm"}})},
         nullptr,
         "low",
         TarvikAgentError::unreadable(TarvikL10n::s("agent.error.empty"))},
        {"429",
         TarvikAgentProvider::openai,
         std::nullopt,
         {.status = 429},
         nullptr,
         nullptr,
         TarvikAgentError::rateLimited(std::nullopt)},
        {"500 with a message",
         TarvikAgentProvider::xai,
         std::nullopt,
         {.status = 500, .body = R"({"error":{"message":"down"}})"},
         nullptr,
         nullptr,
         TarvikAgentError::api("HTTP 500 (m): down")},
        {"401",
         TarvikAgentProvider::xai,
         std::nullopt,
         {.status = 401},
         nullptr,
         nullptr,
         TarvikAgentError::unauthorised("xAI")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must match the prefixes the fixture puts in the environment; otherwise the scripted
        // reply waits on a path that isn't asked for.
        const std::string root = c.provider == TarvikAgentProvider::kimi  ? "/moonshot"
                                 : c.provider == TarvikAgentProvider::xai ? "/xai"
                                                                          : "/openai";
        server.reply(root + "/v1/chat/completions", c.reply);
        const TarvikAgentRequest request{"M", c.provider, "m", c.effort, TarvikAgentThinking::none(), {}};
        const Outcome outcome = outcomeOf(
            [&] { return agent.completeOpenAICompatible(userTurn("x"), request, "S", {}, {}); });
        EXPECT_EQ(describe(outcome), describe(c.expected));
        // The body is checked for the failing cases too, since it had been sent before the error
        // status came back. An absent field reads as null here, which is how the table writes "not
        // sent".
        const Json body = lastBody();
        EXPECT_EQ(body.value("thinking", Json()), c.thinking);
        EXPECT_EQ(body.value("reasoning_effort", Json()), c.reasoning);
    }
}

// A turn with photos reaches Anthropic and the chat-completions providers as the builder wrote it:
// the photos as image blocks ahead of the text.
TEST_F(ProviderCalls, PhotosGoAsTheBuilderWroteThem)
{
    const Json photo = {{"type", "image"},
                        {"source", {{"type", "base64"}, {"media_type", "image/png"}, {"data", "cG5n"}}}};
    const Json messages = Json::array(
        {{{"role", "user"}, {"content", Json::array({photo, photo, {{"type", "text"}, {"text", "Like this"}}})}},
         {{"role", "assistant"}, {"content", "A list."}},
         {{"role", "user"}, {"content", "Yes"}}});
    server.reply("/v1/messages", {.body = anthropicText("ok")});
    agent.completeOnce(messages, TarvikAgentRequest::make("claude-x", std::nullopt, false), "S", {}, {});
    // The message list goes out unchanged: two photos, the text, and plain string contents side by
    // side with block lists.
    EXPECT_EQ(lastBodyParsed().at("messages"), parsed(messages));

    server.reply("/openai/v1/chat/completions", {.body = chatChunk({{"content", "ok"}})});
    const TarvikAgentRequest request{"M", TarvikAgentProvider::openai, "m", {}, TarvikAgentThinking::none(), {}};
    agent.completeOpenAICompatible(messages, request, "S", {}, {});
    // The chat-completions list differs by one entry, the system message at its front. Anthropic's
    // request carries that text in its own "system" field, so its messages need no such entry.
    Json withSystem = messages;
    withSystem.insert(withSystem.begin(), Json{{"role", "system"}, {"content", "S"}});
    EXPECT_EQ(lastBodyParsed().at("messages"), parsed(withSystem));
}

TEST_F(ProviderCalls, ResponsesTakeDeltasOrTheCompletionAndMessagesAsText)
{
    // The completion repeats the full text, so it serves as a source of its own when no deltas
    // came before it.
    const Json completed = {{"type", "response.completed"}, {"response", {{"output_text", "ab"}}}};
    const auto delta = [](const std::string& text) {
        return dataLine({{"type", "response.output_text.delta"}, {"delta", text}});
    };
    // Deltas followed by a completion must give "ab" and not "abab": the completion is used when
    // there were no deltas, not added to them. In the third case "[DONE]" comes first, so the late
    // delta goes unread, and a stream without a single JSON event gets a different error from one
    // whose events hold no text. A rejection in the stream wins over text already received.
    const struct {
        std::string name;
        std::string body;
        Outcome expected;
    } cases[] = {
        {"deltas then completion", delta("a") + delta("b") + dataLine(completed), std::string("ab")},
        {"completion alone", dataLine(completed), std::string("ab")},
        {"no JSON event", "data: [DONE]\n" + delta("late"),
         TarvikAgentError::unreadable(TarvikL10n::s("agent.error.notjson"))},
        {"events without text", dataLine({{"type", "response.created"}}),
         TarvikAgentError::unreadable(TarvikL10n::s("agent.error.empty"))},
        {"rejection after text", delta("a") + dataLine({{"code", 500}, {"msg", "busy"}}),
         TarvikKieError::rejected(500, "busy")},
    };
    // The photo block is there to be dropped: this route sends text alone, so of the first turn
    // just "look" remains in the expected input.
    const Json messages = Json::array({{{"role", "user"},
                                        {"content", Json::array({{{"type", "image"}, {"source", {{"type", "base64"}}}},
                                                                 {{"type", "text"}, {"text", "look"}}})}},
                                       {{"role", "assistant"}, {"content", "ok"}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/kie/codex/v1/responses", {.body = c.body});
        const TarvikAgentRequest request{"Codex",  TarvikAgentProvider::kieResponses, "codex-m",
                                         "medium", TarvikAgentThinking::none(),       {}};
        EXPECT_EQ(describe(outcomeOf([&] { return agent.completeKieResponses(messages, request, "INS", {}); })),
                  describe(c.expected));
    }
    // Compared once after the loop, because each case sends the same request and the table varies
    // the answer alone. The assistant's plain string is wrapped as an input_text part, just like
    // the user's block.
    const Json expected = {
        {"model", "codex-m"},
        {"instructions", "INS"},
        {"input",
         Json::array({{{"role", "user"}, {"content", Json::array({{{"type", "input_text"}, {"text", "look"}}})}},
                      {{"role", "assistant"}, {"content", Json::array({{{"type", "input_text"}, {"text", "ok"}}})}}})},
        {"stream", true},
        {"reasoning", {{"effort", "medium"}}}};
    EXPECT_EQ(lastBodyParsed(), parsed(expected));
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer key-kie.api");
}

TEST_F(ProviderCalls, GeminiStreamsFallsBackOnlyWhenStreamingIsUnavailable)
{
    // Builds one Gemini answer, usable as a stream event or as a whole body. The finishReason key
    // is left out unless given, so an unfinished part looks like one in the middle of a stream.
    const auto part = [](const std::string& text, bool thought = false, const char* finish = nullptr) {
        Json candidate = {{"content", {{"parts", Json::array({{{"text", text}, {"thought", thought}}})}}}};
        if (finish)
            candidate["finishReason"] = finish;
        return Json{{"candidates", Json::array({candidate})}};
    };
    const std::string streamPath = "/kie/gemini/v1/models/g:streamGenerateContent";
    const std::string wholePath = "/kie/gemini/v1/models/g:generateContent";
    // The request count tells whether the fallback took place, which the result alone can't. The
    // 500 case has a good whole answer waiting: a fallback there would return "whole" from a
    // second request, where the streaming error and one request are expected. Thought parts are
    // left out on both roads, so a fallback holding nothing else is an empty reply.
    const struct {
        std::string name;
        LoopbackServer::Reply streamed;
        LoopbackServer::Reply whole;
        Outcome expected;
        std::size_t requests;
    } cases[] = {
        {"streamed, thoughts left out",
         {.body = dataLine(part("hm", true)) + dataLine(part("hi")) + dataLine(part("!", false, "STOP"))},
         {},
         std::string("hi!"),
         1},
        {"cut off", {.body = dataLine(part("hi", false, "MAX_TOKENS"))}, {}, TarvikAgentError::truncated(), 1},
        {"404 falls back", {.status = 404}, {.body = tarvik::json::dump(part("whole"))}, std::string("whole"), 2},
        {"fallback of thoughts only",
         {.status = 404},
         {.body = tarvik::json::dump(part("hm", true))},
         TarvikAgentError::unreadable(TarvikL10n::s("agent.error.empty")),
         2},
        {"500 does not",
         {.status = 500, .body = "down"},
         {.body = tarvik::json::dump(part("whole"))},
         TarvikAgentError::api("HTTP 500 (g): down"),
         1},
    };
    const Json messages = Json::array(
        {{{"role", "assistant"}, {"content", "before"}}, {{"role", "user"}, {"content", "now"}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(streamPath, c.streamed);
        server.reply(wholePath, c.whole);
        // The server keeps its requests across the cases, so the count for one case is a
        // difference, and this is also the index of its first request.
        const std::size_t before = server.requests().size();
        const TarvikAgentRequest request{"Flash",      TarvikAgentProvider::kieGemini, "g",
                                         std::nullopt, TarvikAgentThinking::none(),    {}};
        EXPECT_EQ(describe(outcomeOf([&] { return agent.completeKieGemini(messages, request, "SYS", {}); })),
                  describe(c.expected));
        const auto sent = server.requests();
        // Fatal when it fails, because the line below reads sent[before], which needs at least one
        // new request.
        ASSERT_EQ(sent.size() - before, c.requests);
        // The query asks for server-sent events. It isn't part of the path the reply is registered
        // under.
        EXPECT_EQ(sent[before].target, streamPath + "?alt=sse");
    }
    // The assistant's role is renamed to "model", and the system text stands outside the contents.
    // The last case makes one request, the streaming one, so that is the body compared here.
    const Json expected = {
        {"systemInstruction", {{"parts", Json::array({{{"text", "SYS"}}})}}},
        {"contents", Json::array({{{"role", "model"}, {"parts", Json::array({{{"text", "before"}}})}},
                                  {{"role", "user"}, {"parts", Json::array({{{"text", "now"}}})}}})},
        {"generationConfig", {{"maxOutputTokens", 65536}}}};
    EXPECT_EQ(lastBodyParsed(), parsed(expected));
}

TEST_F(ProviderCalls, AnEndlessErrorBodyAndAnEndlessReplyMeetTheirLimits)
{
    {
        // In these three blocks the call must return by itself while the stream is still open:
        // finish() comes after it, so an agent that waited for the end would hang the test.
        auto endless = server.stream("/v1/messages", {.status = 500});
        const std::string kibibyte(1024, 'x');
        // 80 KiB against the 64 KiB kept. The text isn't JSON, so no message can be read from it
        // and the general error remains.
        for (int i = 0; i < 80; ++i)
            endless->push(kibibyte); // past the 64 KiB kept, and never finished
        const Outcome outcome = outcomeOf(
            [&] { return agent.completeOnce(userTurn("x"), TarvikAgentRequest::make("m", {}, false), "S", {}, {}); });
        EXPECT_EQ(describe(outcome), describe(TarvikAgentError::api(TarvikL10n::s("agent.error.unknown"))));
        endless->finish();
    }
    {
        auto endless = server.stream("/openai/v1/chat/completions");
        const std::string piece = chatChunk({{"content", std::string(64 * 1024, 'y')}});
        // 130 pieces of 64 KiB make 8320 KiB, just over the 8192 KiB in 8 MiB. The pieces are
        // complete events, so it is the gathered reply that meets a limit here and not a single
        // line.
        for (int i = 0; i < 130; ++i)
            endless->push(piece); // more than 8 MiB of reply text, and never finished
        const TarvikAgentRequest request{"M", TarvikAgentProvider::openai, "m", {}, TarvikAgentThinking::none(), {}};
        EXPECT_EQ(
            describe(outcomeOf([&] { return agent.completeOpenAICompatible(userTurn("x"), request, "S", {}, {}); })),
            describe(TarvikAgentError::truncated()));
        endless->finish();
    }
    {
        auto endless = server.stream("/xai/v1/chat/completions");
        const std::string line(1 << 20, 'z'); // one line that never ends
        // Nine pushes of 1 MiB without a line end. No event is ever complete, so the limit has to
        // hold for the unfinished line too, and it is reported as the same truncation.
        for (int i = 0; i < 9; ++i)
            endless->push(line);
        const TarvikAgentRequest request{"M", TarvikAgentProvider::xai, "m", {}, TarvikAgentThinking::none(), {}};
        EXPECT_EQ(
            describe(outcomeOf([&] { return agent.completeOpenAICompatible(userTurn("x"), request, "S", {}, {}); })),
            describe(TarvikAgentError::truncated()));
        endless->finish();
    }
}

TEST_F(ProviderCalls, ADirectProviderNeitherSetsCreditsNorGetsAKeyOverPlainHttpElsewhere)
{
    // Clears the balance first, so that a value found below could have come from this call alone.
    TarvikServerCredits::forget();
    server.reply("/v1/messages", {.headers = {{"X-Tarvik-Credits", "999"}}, .body = anthropicText("ok")});
    EXPECT_EQ(agent.completeOnce(userTurn("x"), TarvikAgentRequest::make("m", {}, false), "S", {}, {}), "ok");
    // The credits header means something when the build function sends it; from a provider called
    // directly it is ignored.
    EXPECT_EQ(TarvikServerCredits::cached(), std::nullopt);

    const std::size_t before = server.requests().size();
    // Overrides the fixture's setting for the rest of this test with an address reserved for
    // documentation.
    ScopedEnvironment elsewhere("TARVIK_ANTHROPIC_API", "http://192.0.2.1");
    const Outcome outcome = outcomeOf(
        [&] { return agent.completeOnce(userTurn("x"), TarvikAgentRequest::make("m", {}, false), "S", {}, {}); });
    // The error is the one for an insecure address and not a network failure, which shows that the
    // call was refused before a connection was tried with the key.
    EXPECT_EQ(describe(outcome), describe(TarvikAgentError::api(TarvikL10n::s("agent.error.insecure", {"Anthropic"}))));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(ProviderCalls, RoutingRefusesAProviderWithoutAKeyOnlyWhenNotSignedIn)
{
    // Makes sure that neither a key for the default provider nor a chosen model is stored,
    // whatever the fixture sets up.
    TarvikKeychain::set(std::nullopt, "agent.anthropic");
    TarvikKeychain::set(std::nullopt, "agent.model");
    const Outcome outcome = outcomeOf(
        [&] { return agent.complete(userTurn("x"), TarvikMode::build, std::nullopt, "S", {}, {}); });
    // The agent was built with "sk-ant", yet the call is refused: complete() goes by the
    // provider's keychain account, unlike completeOnce(), which sent that key in the tests above.
    EXPECT_EQ(describe(outcome), describe(TarvikAgentError::missingProviderKey("Anthropic")));
    // The refusal comes before any network traffic.
    EXPECT_TRUE(server.requests().empty());

    // Without a stored model the default depends on the mode in one respect, the effort: medium
    // for a plan and high for a build, with the same model for both.
    const auto plan = TarvikAppBuilderAgent::defaultRequest(TarvikMode::plan);
    EXPECT_EQ(plan, (TarvikAgentRequest{"Auto", TarvikAgentProvider::anthropic, "claude-opus-5", "medium",
                                        TarvikAgentThinking::adaptive(), std::nullopt}));
    TarvikKeychain::set("", "agent.model");
    EXPECT_EQ(TarvikAppBuilderAgent::defaultRequest(TarvikMode::build).effort, "high");
    EXPECT_EQ(TarvikAppBuilderAgent::defaultRequest(TarvikMode::build).modelID, "claude-opus-5");

    // A key of spaces is stored, so routing lets it through; trimmed, it is no key at all.
    TarvikKeychain::set("   ", "agent.anthropic");
    // The error is noKey() and not missingProviderKey(), which tells the later check on the
    // trimmed key from the one made in routing.
    EXPECT_EQ(describe(outcomeOf(
                  [&] { return agent.complete(userTurn("x"), TarvikMode::build, std::nullopt, "S", {}, {}); })),
              describe(TarvikAgentError::noKey()));
}

// Signed in and without any key of the person's own, the builder's calls go through the real local
// backend's build function, which reaches the providers (here a loopback stand-in) with its own keys.
class BuilderThroughBackend : public tarvik::testing::HostedClientFixture {
protected:
    // The hook is assigned ahead of the base SetUp so that the backend is brought up with these
    // addresses and keys. It captures this and refers to the provider member. The credits are
    // cleared last, so a balance seen in a test comes from a call made there.
    void SetUp() override
    {
        configureBackend = [this](tarvik::backend::BackendOptions& options) {
            forwardModelsTo(provider, options);
            options.keys.xai = "xai-server-key";
            options.endpoints.xaiChat = provider.url("/xai/v1/chat/completions");
        };
        HostedClientFixture::SetUp();
        storeSession("ada@example.org");
        TarvikServerCredits::forget();
    }

    // Plays the providers behind the backend, so its requests show what the backend forwarded and
    // not what the agent first sent.
    LoopbackServer provider;
    // A provider's own address that must never be reached on this road.
    ScopedEnvironment anthropicDirect{"TARVIK_ANTHROPIC_API", "https://192.0.2.1"};
    ScopedEnvironment xaiDirect{"TARVIK_XAI_API", "https://192.0.2.1"};
};

TEST_F(BuilderThroughBackend, SignedInWithoutAKeyEveryRouteGoesThroughTheBuildFunctionWithItsBody)
{
    // Uses the signed-in session as its client, which is what leads the calls below to the
    // backend.
    const TarvikAppBuilderAgent agent(std::string(), session);
    provider.reply("/v1/messages",
                   {.body = anthropicText("Hi") + anthropicStop("end_turn"), .contentType = "text/event-stream"});
    EXPECT_EQ(agent.complete(userTurn("a habit tracker"), TarvikMode::build, std::nullopt, "SYS", {}, {}), "Hi");
    const auto anthropic = provider.requests().back();
    EXPECT_EQ(anthropic.header("x-api-key"), "anthropic-test-key") << "the server's key, not the person's";
    const Json forwarded = tarvik::json::parse(anthropic.body);
    EXPECT_EQ(forwarded.at("stream"), true) << "the body asked to stream, so the answer streams";
    EXPECT_EQ(forwarded.at("thinking"), (Json{{"type", "adaptive"}, {"display", "summarized"}}))
        << "a body that says how to think keeps it";
    EXPECT_EQ(forwarded.at("output_config"), (Json{{"effort", "high"}}));
    EXPECT_EQ(forwarded.at("system").at(0).at("text"), "SYS");
    // The counterpart of the direct call above, where a credits header from a provider left the
    // cache empty.
    EXPECT_TRUE(TarvikServerCredits::cached()) << "the build function's answer carries the balance";

    provider.reply("/xai/v1/chat/completions",
                   {.body = chatChunk({{"content", "G"}}), .contentType = "text/event-stream"});
    // Names its route explicitly, so complete() uses it in place of the default for the mode. The
    // backend must then pick the xAI address and the xAI key it was given in SetUp.
    const TarvikAgentRequest grok{"Grok", TarvikAgentProvider::xai,    "grok-4-6",
                                  "high", TarvikAgentThinking::none(), {}};
    EXPECT_EQ(agent.complete(userTurn("x"), TarvikMode::build, grok, "SYS", {}, {}), "G");
    const auto chat = provider.requests().back();
    EXPECT_EQ(chat.header("authorization"), "Bearer xai-server-key");
    EXPECT_EQ(tarvik::json::parse(chat.body).at("reasoning_effort"), "high");
}

// The shipped recordings, replayed by the real backend: every builder turn holds "envelope", the
// plan-mode instruction "concrete", the drive's question "walk".
class BuilderReplays : public tarvik::testing::HostedClientFixture {
protected:
    // The recordings are chosen before the base SetUp for the same reason as in the fixture above,
    // and the stored session sends the calls through the backend.
    void SetUp() override
    {
        configureBackend = shippedRecordings();
        HostedClientFixture::SetUp();
        storeSession("ada@example.org");
    }
};

TEST_F(BuilderReplays, EveryShapeReplaysAWholeEnvelopeAPlanAndAWalk)
{
    const TarvikAppBuilderAgent agent(std::string(), session);
    // One route for each wire shape: Anthropic messages as the default, chat completions,
    // Responses and Gemini. The same three questions must give the same kinds of answer through
    // all four.
    const TarvikAgentRequest routes[] = {
        TarvikAppBuilderAgent::defaultRequest(TarvikMode::build),
        {"Grok", TarvikAgentProvider::xai, "grok-4-6", "high", TarvikAgentThinking::none(), {}},
        {"Codex", TarvikAgentProvider::openaiResponses, "gpt-5.3-codex", "high", TarvikAgentThinking::none(),
         "/v1/responses"},
        {"Flash", TarvikAgentProvider::kieGemini, "gemini-3-8-flash", std::nullopt, TarvikAgentThinking::none(), {}},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.modelID);
        std::string thought;
        const std::string reply = agent.complete(userTurn("A salon.\n\nReturn the envelope JSON only."),
                                                 TarvikMode::build, route, "SYS", {},
                                                 [&](const std::string& text) { thought = text; });
        const Json envelope = tarvik::json::parse(reply);
        EXPECT_NE(envelope.at("thought").get<std::string>().find("Replayed"), std::string::npos);
        // Decoding into the document type, and not just looking at the JSON, makes the recording
        // fail here when the document format moves on without it.
        const auto document = tarvik::json::decode<TarvikAppDocument>(envelope.at("document"));
        EXPECT_EQ(document.screens.size(), 4u);
        EXPECT_EQ(document.platform, "ios");
        EXPECT_EQ(envelope.at("files").at(0).at("path"), "Sources/App/App.swift");
        // Limited to the default route, since the other shapes aren't required to report a
        // thought.
        if (route.provider == TarvikAgentProvider::anthropic) {
            EXPECT_FALSE(thought.empty()) << "the Anthropic shape thinks too";
        }

        // This turn holds "envelope" as well as "concrete", so the plan recording has to take
        // precedence over the whole envelope. A plan brings questions and no document, in line
        // with the plan instruction.
        const Json plan = tarvik::json::parse(agent.complete(
            userTurn("Make it concrete. Return the envelope JSON only."), TarvikMode::plan, route, "SYS", {}, {}));
        EXPECT_EQ(plan.at("questions").size(), 2u);
        EXPECT_FALSE(plan.contains("document"));

        const Json walk = tarvik::json::parse(agent.complete(
            userTurn("Walk me through this app. Its fields are chosenPet."), TarvikMode::build, route, "SYS", {}, {}));
        // Fatal when it fails, because back() and the indexing below need an array.
        ASSERT_TRUE(walk.is_array());
        EXPECT_EQ(walk.back().at("do"), "tap");
        EXPECT_EQ(walk.back().at("what"), "Confirm booking");
        // Counted from the end: the field named in the question is dealt with two steps before the
        // closing tap. With fewer than three steps the subtraction wraps round and at() throws.
        EXPECT_EQ(walk.at(walk.size() - 3).at("what"), "chosenPet");
    }
}

TEST(BuilderErrors, TransportFailuresAndCasesReadAsThePersonIsTold)
{
    using Kind = tarvik::http::Error::Kind;
    // Each kind passes on different facts: a failed lookup names the host, a timeout the provider,
    // a refused connection the provider and the transport's own message, and being offline none of
    // them.
    const struct {
        Kind kind;
        std::string expected;
    } cases[] = {
        {Kind::hostNotFound, TarvikL10n::s("agent.error.dns.host", {"api.example"})},
        {Kind::timedOut, TarvikL10n::s("agent.error.timeout.provider", {"xAI"})},
        {Kind::networkUnreachable, TarvikL10n::s("agent.error.offline")},
        {Kind::cannotConnect, TarvikL10n::s("agent.error.network.provider", {"xAI", "refused"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikAppBuilderAgent::reason(tarvik::http::Error(c.kind, "refused"), "xAI", "api.example"),
                  c.expected);
    // Both sides above use the same lookup, so a missing entry could go unseen there. This checks
    // that the lookup gives a real text and not the key itself.
    EXPECT_NE(TarvikL10n::s("agent.error.dns.host", {"h"}), "agent.error.dns.host");

    EXPECT_EQ(TarvikAgentError::rateLimited(30).errorDescription(),
              TarvikL10n::s("agent.error.ratelimited.wait", {30}));
    EXPECT_EQ(TarvikAgentError::rateLimited(std::nullopt).errorDescription(), TarvikL10n::s("agent.error.ratelimited"));
    // Equality takes in the waiting time and not the kind alone.
    EXPECT_NE(TarvikAgentError::rateLimited(30), TarvikAgentError::rateLimited(std::nullopt));
    EXPECT_EQ(TarvikAgentError::api("same"), TarvikAgentError::api("same"));
    EXPECT_EQ(TarvikAppBuilderAgent::plainText(nullptr), "");
    // The image is skipped, and the last block counts although it has no type, so it is the text
    // field that decides. The texts are joined with a line end.
    const Json blocks = Json::array({{{"type", "image"}}, {{"type", "text"}, {"text", "a"}}, {{"text", "b"}}});
    EXPECT_EQ(TarvikAppBuilderAgent::plainText(&blocks), "a\nb");
    // A 405 means that streaming isn't offered, like the 404 in the Gemini test above, and lets
    // the whole-answer request follow. A 500 is a real failure and must not.
    EXPECT_TRUE(TarvikAppBuilderAgent::geminiStreamUnavailable(TarvikAgentError::api("HTTP 405 (g): no")));
    EXPECT_FALSE(TarvikAppBuilderAgent::geminiStreamUnavailable(TarvikAgentError::api("HTTP 500 (g): no")));
}

TEST(BuilderLineCutter, CutsAtEveryLineEndWhereverThePacketsSplit)
{
    // Mixes a lone CR, CR LF, blank lines and a last line without an end. Blank lines are never
    // handed on, so the run of ends after "three" gives nothing.
    const std::string stream = "one\rtwo\r\nthree\n\n\r\nfour";
    // The sizes move the cuts about. In pieces of 2 the CR LF after "two" is split into "o\r" and
    // "\nt" and must still count as a single end.
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(5), stream.size()}) {
        SCOPED_TRACE(piece);
        TarvikLineCutter cutter(16);
        std::vector<std::string> lines;
        // Copies the line into a string, so that the list doesn't depend on how long the cutter's
        // view stays valid.
        const auto collect = [&](std::string_view line) { lines.emplace_back(line); };
        for (std::size_t at = 0; at < stream.size(); at += piece)
            cutter.feed(std::string_view(stream).substr(at, piece), collect);
        // Hands over "four", which no line end has closed; without this call it would stay in the
        // cutter.
        cutter.finish(collect);
        EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
    }
    TarvikLineCutter small(4);
    const auto ignore = [](std::string_view) {};
    // With a limit of 4, "abcd" just fits, and "ab" is held back as an unfinished line. Adding
    // "cde" makes five characters, so the next feed throws: the limit counts a line across feeds
    // and doesn't wait for its end.
    small.feed("abcd\nab", ignore);
    EXPECT_THROW(small.feed("cde", ignore), TarvikAgentError);
}

} // namespace
