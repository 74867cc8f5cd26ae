/*
 * Sends conversations through TarvikMacChatRun::reply and checks what comes back: text, token
 * counts, tool calls, failures, and the waits between attempts. A test first scripts the provider,
 * then calls ask() or failureOfAsk(), then reads what the fixture gathered. Streamed pieces are
 * joined into partials under a mutex, and the connection's pause hook is replaced so that retries
 * are recorded in pauses and take no time. Both lists keep growing during a test, so tests that
 * ask repeatedly clear them where a count or a first entry matters. The tests at the end call the
 * reading helpers directly, without a server.
 */
#include "TarvikMacApp/Pipeline/ChatRun.hpp"

#include "Support/ErrorOf.hpp"
#include "Support/RecordedStream.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/Pipeline/ProviderBackend.hpp"

#include <cmath>
#include <condition_variable>
#include <thread>

namespace tarvik::testing {

namespace {

// Both folders are built from the source directory given at compile time, so the tests do not
// depend on where they are started.
const std::filesystem::path chatRunRecordings = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikMacApp" /
                                                "Pipeline" / "Recordings";
const std::filesystem::path chatRunReplays = std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays";

constexpr const char* anthropicPath = "/v1/messages";

// Each turn gets its own chat id as well, so turns in one list do not share a chat.
TarvikLinkTurn chatRunTurn(TarvikLinkTurn::Author author, std::string text)
{
    return {Uuid::random(), Uuid::random(), "", author, std::move(text), Date{}, std::nullopt, std::nullopt};
}

} // namespace

// The pipeline against the real backend, which forwards to a loopback provider replaying recordings.
class ChatRunTest : public ProviderBackendTest {
protected:
    // The base goes first because it sets up what this fixture builds on; the hook is put in place
    // afterwards so that setup cannot replace it.
    void SetUp() override
    {
        ProviderBackendTest::SetUp();
        // Returning true lets the next attempt go ahead. The length of the wait is stored instead
        // of slept, so a full round of retries ends at once.
        connection.pause = [this](std::chrono::milliseconds pause, std::stop_token) {
            pauses.push_back(pause);
            return true;
        };
    }

    // Asks one fixed question with the fixture's user and connection. Failures leave as
    // exceptions, and partials keeps whatever had streamed before them.
    TarvikMacReply ask(const std::string& model = "Claude Haiku 4.5", std::vector<TarvikMacTooling::Tool> tools = {},
                       std::stop_token stop = {})
    {
        return TarvikMacChatRun::reply({chatRunTurn(TarvikLinkTurn::Author::person, "What is in this folder?")},
                                       "You help.", model, user.access,
                                       {.partial =
                                            [this](std::string_view piece, std::size_t at) {
                                                // The cancelling test runs ask() on a second thread
                                                // while the test thread waits on partials, so both
                                                // sides need the lock.
                                                std::lock_guard lock(partialsMutex);
                                                // The pieces, put together, give the text so far.
                                                streamed.resize(at);
                                                // The position is the length of the text before this
                                                // piece: with "Hel" stored, "lo" at 3 gives "Hello".
                                                // A new attempt that starts at 0 first cuts away the
                                                // text of the failed one.
                                                streamed += piece;
                                                partials.push_back(streamed);
                                                partialArrived.notify_all();
                                            }},
                                       tools, stop, connection);
    }

    // Runs `ask` and gives the failure it ends with.
    TarvikMacRunError failureOfAsk(const std::string& model = "Claude Haiku 4.5")
    {
        // The reply itself is thrown away. A call that succeeds shows up as empty(), so any test
        // expecting another failure then fails on the comparison.
        return tarvik::testing::errorOf<TarvikMacRunError>([&] { ask(model); }).value_or(TarvikMacRunError::empty());
    }

    // The waits between attempts, which the connection records instead of waiting.
    std::vector<std::chrono::milliseconds> pauses;
    // Guards partials and streamed; pauses is not covered by it.
    std::mutex partialsMutex;
    std::condition_variable partialArrived;
    // Each entry is the whole text up to that moment, not the single piece that arrived.
    std::vector<std::string> partials;
    // Tests clear partials but not this, because the first piece of the next answer arrives at 0
    // and cuts it back to nothing.
    std::string streamed;
};

TEST_F(ChatRunTest, RecordedStreamsOfEveryShapeComeBackAsOneReply)
{
    // One recording for each wire format. The model name given to ask() decides which path is
    // requested, and for Gemini the path itself contains the model id.
    replayRecording(provider, anthropicPath, chatRunReplays / "anthropic" / "default.sse");
    replayRecording(provider, "/v1/chat/completions", chatRunReplays / "chat-completions" / "default.sse");
    replayRecording(provider, "/v1/responses", chatRunReplays / "responses" / "default.sse");
    replayRecording(provider, "/v1beta/models/gemini-3-8-flash:streamGenerateContent",
                    chatRunReplays / "gemini" / "default.sse");
    const struct {
        std::string model;
        std::int64_t input;
        std::int64_t output;
    } cases[] = {
        {"Claude Haiku 4.5", 24, 27}, {"GPT-5.5", 22, 15}, {"GPT-5.3-Codex", 20, 15}, {"Gemini Flash", 18, 15}};
    for (const auto& entry : cases) {
        partials.clear();
        const TarvikMacReply reply = ask(entry.model);
        EXPECT_TRUE(reply.text.starts_with("This is a replayed answer")) << entry.model;
        EXPECT_EQ(reply.input, entry.input) << entry.model;
        EXPECT_EQ(reply.output, entry.output) << entry.model;
        EXPECT_EQ(reply.toolCall, std::nullopt);
        // With a single entry, first and last would be the same text and the prefix check below
        // would prove nothing.
        ASSERT_GE(partials.size(), 2u) << entry.model;
        EXPECT_EQ(partials.back(), reply.text);
        EXPECT_TRUE(partials.back().starts_with(partials.front())) << "each partial text is the whole text so far";
    }
    // Nothing clears this list in the loop, so it shows that all four models answered on the first
    // attempt.
    EXPECT_TRUE(pauses.empty());
}

TEST_F(ChatRunTest, TheRequestCarriesTheEnvelopeTheWindowAndTheTools)
{
    replayRecording(provider, anthropicPath, chatRunReplays / "anthropic" / "default.sse");
    std::vector<TarvikLinkTurn> turns;
    // Odd turns are the person's and even ones the assistant's, so the list ends with an assistant
    // turn.
    for (int index = 1; index <= 20; ++index)
        turns.push_back(chatRunTurn(index % 2 ? TarvikLinkTurn::Author::person : TarvikLinkTurn::Author::tarvik,
                                    "turn " + std::to_string(index)));
    // No callbacks are passed here: reply() also works when nobody listens for partial text.
    TarvikMacChatRun::reply(turns, "Be brief.", "Claude Haiku 4.5", user.access, {}, {TarvikMacTooling::runCommand()},
                            {}, connection);

    const json::Value sent = json::parse(provider.requests().at(0).body);
    // Only the last 16 of the 20 turns are sent, which makes turn 5 the first. It is odd, so the
    // window still opens with the person.
    ASSERT_EQ(sent.at("messages").size(), 16u);
    const auto said = [](const char* role, const char* text) {
        // Builds a complete message, so the comparison also fails on an extra field or a different
        // content shape.
        return json::Value{{"role", role}, {"content", json::Value::array({{{"type", "text"}, {"text", text}}})}};
    };
    EXPECT_EQ(sent.at("messages").front(), said("user", "turn 5"));
    EXPECT_EQ(sent.at("messages").back(), said("assistant", "turn 20"));
    EXPECT_EQ(sent.at("system"), "Be brief.");
    EXPECT_EQ(sent.at("tools").at(0).at("name"), "run_command");
    EXPECT_EQ(sent.at("tools").at(0).at("input_schema"), TarvikMacTooling::runCommand().arguments);
}

TEST_F(ChatRunTest, ALongReplyReachesTheCallerOnePieceAtATime)
{
    constexpr std::size_t pieceCount = 4000;
    // The stream is written by hand so that the number of text events is known exactly. The blank
    // line after each event is what ends it in the event stream format.
    std::string stream = "event: message_start\ndata: "
                         R"({"type":"message_start","message":{"usage":{"input_tokens":9,"output_tokens":1}}})"
                         "\n\n";
    for (std::size_t index = 0; index < pieceCount; ++index)
        stream += "event: content_block_delta\ndata: "
                  R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"word )" +
                  std::to_string(index) + "\"}}\n\n";
    stream += "event: message_delta\ndata: "
              R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":8000}})"
              "\n\nevent: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
    provider.handle(anthropicPath, [stream](const LoopbackRequest&) {
        return LoopbackReply{.body = stream, .contentType = "text/event-stream"};
    });

    // Counts the bytes received so far, which is where the next piece has to start: "word 0"
    // arrives at 0 and has 6 bytes, so "word 1" must arrive at 6 and "word 2" at 12.
    std::size_t pieces = 0;
    std::size_t handedOver = 0;
    bool eachFollowsTheLast = true;
    const TarvikMacReply reply = TarvikMacChatRun::reply(
        {chatRunTurn(TarvikLinkTurn::Author::person, "Talk for a while.")}, "You help.", "Claude Haiku 4.5",
        user.access,
        {.partial =
             [&](std::string_view piece, std::size_t at) {
                 // Once false it stays false, so one check after the call covers all 4000 pieces.
                 eachFollowsTheLast = eachFollowsTheLast && at == handedOver;
                 handedOver += piece.size();
                 ++pieces;
             }},
        {}, {}, connection);
    // Passing on the whole text with each event would make the work grow with the square of the
    // length; this count and the positions show that only new text is passed.
    EXPECT_EQ(pieces, pieceCount) << "one piece per event";
    EXPECT_TRUE(eachFollowsTheLast) << "no piece hands over text the caller already has";
    EXPECT_EQ(handedOver, reply.text.size());
    EXPECT_TRUE(reply.text.ends_with("word 3999"));
}

TEST_F(ChatRunTest, ToolCallsThinkingAndCountsAreReadFromTheStream)
{
    const struct {
        std::string recording;
        std::string model;
        // Text, input count, output count and tool call are compared together. An answer that
        // holds only a tool call has empty text and is still a reply, not an empty() failure.
        // Arguments stay as the text the model wrote, so the space after the colon differs between
        // providers, and a call without arguments gives "{}".
        TarvikMacReply expected;
    } cases[] = {
        {"anthropic-tool.sse",
         "Claude Haiku 4.5",
         {"", 310, 41, TarvikMacTooling::Call{"run_command", R"({"command": "ls -la"})"}}},
        {"anthropic-empty-arguments.sse",
         "Claude Haiku 4.5",
         {"", 120, 12, TarvikMacTooling::Call{"list_sources", "{}"}}},
        {"anthropic-thinking.sse", "Claude Haiku 4.5", {"Forty-two.", 55, 30, std::nullopt}},
        {"chat-completions-tool.sse",
         "GPT-5.5",
         {"Let me look.", 77, 19, TarvikMacTooling::Call{"run_command", R"({"command":"git status"})"}}},
    };
    for (const auto& entry : cases) {
        // The recording is placed on both paths because the loop does not know which one the model
        // uses; the other path is simply not asked.
        replayRecording(provider, anthropicPath, chatRunRecordings / entry.recording);
        replayRecording(provider, "/v1/chat/completions", chatRunRecordings / entry.recording);
        EXPECT_EQ(ask(entry.model), entry.expected) << entry.recording;
    }
}

TEST_F(ChatRunTest, BrokenStreamsAreRetriedAndEndWithTheirFailure)
{
    const struct {
        std::string recording;
        std::string description;
    } cases[] = {
        {"anthropic-overloaded.sse", "Overloaded"},
        {"anthropic-cut.sse", "Could not reach the model — the answer stopped before it was finished."},
    };
    for (const auto& entry : cases) {
        pauses.clear();
        partials.clear();
        // The same recording answers every attempt, so the retries run out and the last failure is
        // the one reported.
        replayRecording(provider, anthropicPath, chatRunRecordings / entry.recording);
        const TarvikMacRunError failure = failureOfAsk();
        EXPECT_EQ(failure.errorDescription(), entry.description);
        EXPECT_EQ(pauses.size(), 3u) << entry.recording << " is tried four times";
        EXPECT_FALSE(partials.empty()) << "the text shown while it streamed stays with the caller";
    }
}

TEST_F(ChatRunTest, StatusFailuresFollowTheRetryRules)
{
    using namespace std::chrono_literals;
    // With an empty body there is no reason to quote, so the message falls back to the status
    // number.
    provider.reply(anthropicPath, {.status = 503, .body = "", .contentType = "text/plain"});
    EXPECT_EQ(failureOfAsk().errorDescription(), "The model answered with HTTP 503.");
    // The waits are 600 ms times 1, 4 and 9, the squares of the attempt number. Nothing is
    // recorded after the fourth attempt, as no other follows.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{600ms, 2400ms, 5400ms}));

    pauses.clear();
    provider.reply(anthropicPath, {.status = 400,
                                   .body = R"({"type":"error","error":{"message":"max_tokens is too large"}})",
                                   .contentType = "application/json"});
    const TarvikMacRunError refused = failureOfAsk();
    // The provider's own message is taken out of the JSON body. Neither the status nor the wording
    // suggests a passing problem, so there is one attempt only.
    EXPECT_EQ(refused, TarvikMacRunError::http(400, "max_tokens is too large"));
    EXPECT_TRUE(pauses.empty());

    // The handler counts through a reference, so this variable has to outlive every request made
    // below.
    int calls = 0;
    // Joins the separate events into one body again, because this handler answers with a complete
    // reply instead of pushing events.
    const std::string stream = [] {
        std::string joined;
        for (const std::string& event : recordedEvents(chatRunReplays / "anthropic" / "default.sse"))
            joined += event;
        return joined;
    }();
    provider.handle(anthropicPath, [&](const LoopbackRequest&) {
        // Only the first request is refused. Its message has "overloaded" in capitals, which shows
        // that the wording is matched whatever its case.
        if (++calls == 1)
            return LoopbackReply{.status = 429,
                                 .body = R"({"error":{"message":"The model is OVERLOADED right now"}})",
                                 .contentType = "application/json"};
        return LoopbackReply{.status = 200, .body = stream, .contentType = "text/event-stream"};
    });
    pauses.clear();
    EXPECT_TRUE(ask().text.starts_with("This is a replayed answer"));
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{600ms}));
    EXPECT_EQ(calls, 2);
}

TEST_F(ChatRunTest, SignedOutUnconfiguredAndUnreachableFailAtOnce)
{
    user.access = "not-a-token";
    EXPECT_EQ(failureOfAsk(), TarvikMacRunError::signedOut());
    EXPECT_EQ(TarvikMacRunError::signedOut().errorDescription(), "Sign in again — the session expired.");

    {
        // The block ends both overrides, so the steps after it have a key again and fail for their
        // own reasons.
        ScopedEnvironment noKey("TARVIK_BACKEND_KEY", std::nullopt);
        ScopedEnvironment elsewhere("TARVIK_HOME", (home / "elsewhere").string());
        EXPECT_EQ(failureOfAsk().errorDescription(), "This build has no project, so it cannot reach a model.");
    }

    // JSON has no form for NaN, so the request fails while it is being written, before anything is
    // sent.
    const TarvikMacTooling::Tool unwritable{"measure", "Measures.", {{"maximum", std::nan("")}}};
    try {
        // Uses try and catch instead of failureOfAsk(), which has no way to pass tools.
        ask("Claude Haiku 4.5", {unwritable});
        ADD_FAILURE() << "a request that cannot be written was sent";
    } catch (const TarvikMacRunError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Could not reach the model — the request holds a value that cannot be written as JSON.");
    }

    // A port on this machine where no server is expected, so connecting fails quickly without
    // leaving the host.
    ScopedEnvironment nowhere("TARVIK_BACKEND_URL", "http://127.0.0.1:1");
    const TarvikMacRunError unreachable = failureOfAsk();
    EXPECT_EQ(unreachable.kind(), TarvikMacRunError::Kind::transport);
    // Only the start is compared, since the rest is the reason given by the network layer.
    EXPECT_TRUE(unreachable.errorDescription().starts_with("Could not reach the model — "));
    // Covers all four failures above, as nothing was cleared in between: none was retried and none
    // reached the provider.
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(provider.requests().empty());
}

TEST_F(ChatRunTest, CancellingAStalledStreamEndsTheCallAtOnce)
{
    // The stream stays open until finish() is called further down, so after the recorded events
    // the call has nothing to do but wait for more.
    auto events = provider.stream(anthropicPath, {.contentType = "text/event-stream"});
    for (const std::string& event : recordedEvents(chatRunRecordings / "anthropic-cut.sse"))
        events->push(event);
    std::stop_source stop;
    // Written by the calling thread and read only after join(), so it needs no lock. It stays
    // empty if the call returns normally.
    std::optional<http::Error::Kind> ended;
    std::thread caller([&] {
        try {
            ask("Claude Haiku 4.5", {}, stop.get_token());
        } catch (const http::Error& error) {
            // Cancelling comes out as the HTTP layer's own error and is not turned into a
            // TarvikMacRunError.
            ended = error.kind;
        }
    });
    {
        std::unique_lock lock(partialsMutex);
        // Waits until some text has arrived, so the stop hits a running stream and not a request
        // still being set up. The condition also covers a piece that arrived before the wait
        // began.
        partialArrived.wait(lock, [&] { return !partials.empty(); });
    }
    // The order matters: ending the stream before the join could let the call finish by itself,
    // and the test would no longer show that the stop ended it.
    stop.request_stop();
    caller.join();
    events->finish();
    EXPECT_EQ(ended, http::Error::Kind::cancelled);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(ChatRunTest, AnAnswerThatIsNoEventStreamIsReadWhole)
{
    // All of these arrive with HTTP 200, so a failure has to be read from the body, where a
    // numeric "code" takes the place of the status. "Slow down" with 429 is not retried, while
    // "Please try again" with 401 is: here the wording decides. If one token count is absent, both
    // are dropped, as in the second case.
    const struct {
        std::string body;
        std::variant<TarvikMacReply, TarvikMacRunError> expected;
        std::size_t pauses;
    } cases[] = {
        {R"({"content":[{"type":"text","text":"Whole."}],"usage":{"input_tokens":3,"output_tokens":2}})",
         TarvikMacReply{"Whole.", 3, 2, std::nullopt}, 0},
        {R"({"content":[{"type":"text","text":"No counts."}],"usage":{"input_tokens":3}})",
         TarvikMacReply{"No counts.", std::nullopt, std::nullopt, std::nullopt}, 0},
        {R"({"code":429,"msg":"Slow down"})", TarvikMacRunError::http(429, "Slow down"), 0},
        {R"({"code":401,"message":"Please try again"})", TarvikMacRunError::http(401, "Please try again"), 3},
        {R"({"error":"quota used up"})", TarvikMacRunError::http(200, "quota used up"), 0},
        {"", TarvikMacRunError::empty(), 3},
    };
    for (const auto& entry : cases) {
        pauses.clear();
        partials.clear();
        provider.reply(anthropicPath, {.status = 200, .body = entry.body, .contentType = "application/json"});
        if (const auto* expected = std::get_if<TarvikMacReply>(&entry.expected)) {
            EXPECT_EQ(ask(), *expected) << entry.body;
            // An answer read whole still reaches the callback, as one piece holding all the text.
            EXPECT_EQ(partials, std::vector<std::string>{expected->text});
        } else {
            EXPECT_EQ(failureOfAsk(), std::get<TarvikMacRunError>(entry.expected)) << entry.body;
        }
        EXPECT_EQ(pauses.size(), entry.pauses) << entry.body;
    }
}

TEST(ChatRunReading, ReasonsOfAnswerBodies)
{
    const std::string longText(250, 'x');
    // The message inside "error" wins over the outer one, which is used when the inner one is
    // absent. JSON without a known field gives nothing, and text that is not JSON is cut at 200
    // bytes. With 199 letters and a two-byte character the cut would fall inside that character,
    // and the result is empty instead of broken text.
    const struct {
        std::string body;
        std::string reason;
    } cases[] = {
        {R"({"error":{"message":"bad key"},"message":"other"})", "bad key"},
        {R"({"error":{"code":3},"message":"outer"})", "outer"},
        {R"({"error":"plain"})", "plain"},
        {R"({"detail":"unknown"})", ""},
        {longText, std::string(200, 'x')},
        {std::string(199, 'a') + "\xC3\xA9", ""},
        {"Bad Gateway", "Bad Gateway"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikMacChatRun::reason(entry.body), entry.reason) << entry.body;
}

TEST(ChatRunReading, WhichFailuresAreWorthAnotherAttempt)
{
    // A 503 is retried without any text, and the 400s show that wording can decide on its own. A
    // refused connection and a cut-off answer read alike to the user, yet only the cut-off one is
    // tried again.
    const struct {
        TarvikMacRunError error;
        bool retried;
    } cases[] = {
        {TarvikMacRunError::http(503, ""), true},
        {TarvikMacRunError::http(429, "Model is OverLoaded"), true},
        {TarvikMacRunError::http(400, "Please TRY AGAIN later"), true},
        {TarvikMacRunError::http(408, "Gateway Timeout"), true},
        {TarvikMacRunError::http(400, "bad request"), false},
        {TarvikMacRunError::empty(), true},
        {TarvikMacRunError::transport("refused"), false},
        {TarvikMacRunError::cutOff("the answer stopped before it was finished"), true},
        {TarvikMacRunError::signedOut(), false},
        {TarvikMacRunError::unconfigured(), false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikMacChatRun::worthRetrying(entry.error), entry.retried) << entry.error.what();
    EXPECT_EQ(TarvikMacRunError::http(400, "").errorDescription(), "The model answered with HTTP 400.");
    // A code of 200 is no failure, and a code written as a string is not taken for a status, even
    // when it reads 429.
    EXPECT_EQ(TarvikMacChatRun::envelope(json::parse(R"({"code":200,"msg":"fine"})")), std::nullopt);
    EXPECT_EQ(TarvikMacChatRun::envelope(json::parse(R"({"code":"429","msg":"text"})")), std::nullopt);
}

} // namespace tarvik::testing
