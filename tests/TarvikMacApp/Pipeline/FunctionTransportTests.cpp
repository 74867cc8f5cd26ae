#include "TarvikMacApp/Pipeline/FunctionTransport.hpp"

#include "BackendSupport/BackendFixture.hpp"
#include "HostedSupport/StandInBackend.hpp"
#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikKit/Model/ModelGateway.hpp"
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"

#include <fstream>
#include <sstream>

namespace tarvik::testing {

namespace {

// The provider is written as `anthropic` for Gemini models too, and the forwarded body still takes
// the shape of the model's own API. The limit of 64 shows up again in the expected bodies as
// `max_tokens` or `maxOutputTokens`.
TarvikModelRequest functionTransportTurn(std::string model, std::optional<std::string> effort)
{
    return {{"anthropic", std::move(model), std::move(effort), false},
            {{"Be exact.", TarvikTrust::system, "tarvik"}},
            {TarvikModelMessage::user("Hi")},
            {},
            64};
}

std::string functionTransportReplay(const std::string& relative)
{
    std::ifstream file(std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays" / relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// The transport in front of a stand-in build function that records what it is sent.
class FunctionTransportTest : public StandInBackendTest {
protected:
    // A send that throws no model failure is not reported here: it yields a placeholder network
    // failure, and the caller's comparison has to catch it. Passing `nullopt` as the token plays a
    // person who is not signed in.
    TarvikModelFailure failureOf(const TarvikModelRequest& turn, std::optional<std::string> token = "access")
    {
        const TarvikFunctionTransport transport([token] { return token; }, client);
        return tarvik::testing::errorOf<TarvikModelFailure>([&] { transport.send(turn, {}); })
            .value_or(TarvikModelFailure::network(""));
    }

    http::Response send(const TarvikModelRequest& turn)
    {
        return TarvikFunctionTransport([] { return std::optional<std::string>("access"); }, client).send(turn, {});
    }

    std::shared_ptr<http::Client> client = std::make_shared<http::CurlHttpClient>();
};

TEST_F(FunctionTransportTest, ForwardsTheTurnInAnEnvelopeWithItsEffortBeside)
{
    server.reply("/functions/v1/build", {.status = 200, .body = R"({"content":[]})"});
    // The body follows the model name: `claude-x` gets `messages` with `system` as plain text, and
    // `gemini-3-8-flash` gets `contents` with `systemInstruction`. The effort `max` stands in the
    // envelope and is absent from the body.
    const struct {
        std::string model;
        std::optional<std::string> effort;
        json::Value body;
    } cases[] = {
        {"claude-x", "max",
         json::parse(R"({"model":"claude-x","max_tokens":64,"messages":[{"role":"user","content":[{"type":"text",)"
                     R"("text":"Hi"}]}],"system":"Be exact."})")},
        {"gemini-3-8-flash", std::nullopt,
         json::parse(
             R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}],)"
             R"("generationConfig":{"maxOutputTokens":64},"systemInstruction":{"parts":[{"text":"Be exact."}]}})")},
    };
    for (const auto& entry : cases) {
        const http::Response answer = send(functionTransportTurn(entry.model, entry.effort));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, R"({"content":[]})");
        const LoopbackRequest forwarded = server.requests().back();
        // A turn without effort still carries the `effort` key, with null as its value; leaving
        // the key out would fail the second case.
        EXPECT_EQ(json::parse(forwarded.body),
                  (json::Value{{"model", entry.model},
                               {"effort", entry.effort ? json::Value(*entry.effort) : json::Value(nullptr)},
                               {"stream", true},
                               {"body", entry.body}}))
            << entry.model;
        EXPECT_EQ(forwarded.header("apikey"), publishableKey);
        EXPECT_EQ(forwarded.header("authorization"), "Bearer access");
        EXPECT_EQ(forwarded.header("accept"), "text/event-stream") << "the answer is asked for as a stream";
    }
}

TEST_F(FunctionTransportTest, RefusesWhatItCannotForwardInOrder)
{
    const TarvikModelRequest valid = functionTransportTurn("claude-x", std::nullopt);
    EXPECT_EQ(failureOf(valid, std::nullopt), TarvikModelFailure::personNeeded("Sign in again — the session expired."));
    {
        // The token is missing here too, yet the expected message speaks of the project: a missing
        // configuration is told before a missing sign-in. The key is absent from the environment
        // and the home points to a folder meant not to exist, so neither can supply a project.
        ScopedEnvironment noKey("TARVIK_BACKEND_KEY", std::nullopt);
        ScopedEnvironment elsewhere("TARVIK_HOME", "/nonexistent-tarvik-home");
        const TarvikModelFailure unconfigured = failureOf(valid, std::nullopt);
        EXPECT_EQ(unconfigured,
                  TarvikModelFailure::personNeeded("This build has no project, so it cannot reach a model."));
        EXPECT_FALSE(unconfigured.isTransient());
        EXPECT_TRUE(unconfigured.needsAPerson());
    }
    // The path is compared instead of the number of requests, so a request to another path of the
    // server does not fail the test.
    for (const auto& request : server.requests())
        EXPECT_NE(request.target, "/functions/v1/build") << "nothing was forwarded";
    {
        // Port 9 on loopback answers nothing: no token then comes of an unreachable backend.
        ScopedEnvironment down("TARVIK_BACKEND_URL", "http://127.0.0.1:9");
        // Same turn and same missing token as in the first check, but the failure is now a network
        // one: signing in again would not help while the backend is down.
        const TarvikModelFailure unreachable = failureOf(valid, std::nullopt);
        EXPECT_EQ(unreachable, TarvikModelFailure::network("The backend at http://127.0.0.1:9 did not answer, so "
                                                           "nothing was sent. Check that it is running and that this "
                                                           "computer is online."));
        EXPECT_FALSE(unreachable.needsAPerson());
    }
}

TEST_F(FunctionTransportTest, ReadsRefusalsAndPassesEverythingElseOn)
{
    const TarvikModelRequest turn = functionTransportTurn("claude-x", std::nullopt);
    // What makes a refusal in these cases is a 200 whose JSON body has the number 429 as its
    // `code`: it raises a failure with `msg` as its text, or a fixed text when `msg` is absent.
    // The number 200, the string "429", a body that is not JSON and a plain 502 come back as
    // ordinary responses, status and body unchanged.
    const struct {
        int status;
        std::string body;
        std::optional<TarvikModelFailure> failure;
    } cases[] = {
        {200, R"({"code":429,"msg":"Too many builds"})", TarvikModelFailure::network("Too many builds")},
        {200, R"({"code":429})", TarvikModelFailure::network("the provider refused the request")},
        {200, R"({"code":200,"content":[]})", std::nullopt},
        {200, R"({"code":"429"})", std::nullopt},
        {200, "not json", std::nullopt},
        {502, R"({"error":{"message":"Bad gateway"}})", std::nullopt},
    };
    for (const auto& entry : cases) {
        server.reply("/functions/v1/build", {.status = entry.status, .body = entry.body});
        if (entry.failure) {
            EXPECT_EQ(failureOf(turn), *entry.failure) << entry.body;
        } else {
            const http::Response answer = send(turn);
            EXPECT_EQ(answer.status, entry.status);
            EXPECT_EQ(answer.body, entry.body);
        }
    }
}

// Chat and missions take one road: the same turn, asked by a chat and by a mission's agent, reaches
// the build function as the same bytes, and the same streamed answer reads the same.
TEST_F(FunctionTransportTest, AChatTurnAndAMissionTurnSendTheSameBytes)
{
    const TarvikMacChatRun::Connection connection{client,
                                                  [](std::chrono::milliseconds, std::stop_token) { return true; }};
    const TarvikModelGateway mission = TarvikModelGateway::relayed(
        std::make_shared<TarvikFunctionTransport>(tokenSource("access"), client));
    const TarvikMacTooling::Tool tool = TarvikMacTooling::runCommand();
    const struct {
        std::string model;
        std::string folder;
    } cases[] = {{"Claude Sonnet 4.6", "anthropic"},
                 {"GPT-5.5", "chat-completions"},
                 {"GPT-5.3-Codex", "responses"},
                 {"Gemini Flash", "gemini"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.model);
        server.reply("/functions/v1/build", {.body = functionTransportReplay(entry.folder + "/default.sse"),
                                             .contentType = "text/event-stream"});
        // The history ends with Tarvik's own `Hello`, and the mission below gives the same two
        // messages as user and assistant. System text and tool are the same as well, since a
        // difference in the input would show up as different bytes.
        TarvikMacChatRun::reply({{Uuid::random(), Uuid::random(), "", TarvikLinkTurn::Author::person, "Hi", Date{},
                                  std::nullopt, std::nullopt},
                                 {Uuid::random(), Uuid::random(), "", TarvikLinkTurn::Author::tarvik, "Hello", Date{},
                                  std::nullopt, std::nullopt}},
                                "Be brief.", entry.model, "access", {}, {tool}, {}, connection);
        // Copied before the mission asks, because `back()` then gives the mission's request.
        const std::string chat = server.requests().back().body;

        // The token limit is left open here, so equal bytes also show that chat and mission treat
        // an unset limit alike.
        const TarvikModelReply read = mission.ask(
            {TarvikMissionRunner::modelChoice(entry.model),
             {{"Be brief.", TarvikTrust::system, "tarvik"}},
             {TarvikModelMessage::user("Hi"), TarvikModelMessage::assistant("Hello")},
             {tool.schema()},
             std::nullopt});
        const std::string agent = server.requests().back().body;

        // Compared as raw text and not as parsed JSON, so the order of keys counts as well.
        EXPECT_EQ(chat, agent);
        // Guards the comparison above: two bodies that both lost the tool would be equal too.
        EXPECT_NE(chat.find("run_command"), std::string::npos);
        EXPECT_EQ(json::parse(agent).at("stream"), true);
        EXPECT_FALSE(read.text.empty()) << "the mission read the streamed answer";
    }
}

// The model gateway of the agent runtime, with no provider key on this machine, through the real
// backend to a loopback provider.
class FunctionTransportBackendTest : public BackendFixture {
protected:
    // The missions' gateway of a person signed in here, whose builds go on to `provider`.
    TarvikModelGateway missionGatewayTo(const LoopbackServer& provider)
    {
        startForwardingTo(provider);
        const std::string access = signIn("ada@example.org").access;
        pointClientsHere();
        // The token is captured by value, as the returned gateway outlives the local `access`.
        return TarvikModelGateway::relayed(std::make_shared<TarvikFunctionTransport>(
            [access] { return std::optional<std::string>(access); }, std::make_shared<http::CurlHttpClient>()));
    }
};

TEST_F(FunctionTransportBackendTest, TheMissionGatewayReachesTheProviderThroughTheBackend)
{
    LoopbackServer provider;
    provider.reply("/v1/messages", {.status = 200,
                                    .body = R"({"content":[{"type":"text","text":"Ready."}],"stop_reason":"end_turn",)"
                                            R"("usage":{"input_tokens":5,"output_tokens":2}})",
                                    .contentType = "application/json"});
    const TarvikModelReply reply = missionGatewayTo(provider).ask(TarvikModelRequest{
        {"anthropic", "claude-haiku-4-5-20251001", std::nullopt, false}, {}, {TarvikModelMessage::user("Hi")}, {}, 64});
    EXPECT_EQ(reply.text, "Ready.");
    EXPECT_EQ(reply.inputTokens, 5);
    // The gateway was given only the person's access token; the provider key seen here is added by
    // the backend on the way.
    EXPECT_EQ(provider.requests().at(0).header("x-api-key"), "anthropic-test-key");
}

// A mission's agent reads the provider's stream as chat does, and keeps the signed thinking that
// Anthropic wants back beside the tool results of the calls it led to.
TEST_F(FunctionTransportBackendTest, AStreamedAnswerKeepsItsSignedThinking)
{
    std::ifstream file(std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikKit" / "fixtures" / "streams" /
                       "anthropic-thinking-tools.sse");
    std::stringstream recorded;
    recorded << file.rdbuf();
    LoopbackServer provider;
    provider.reply("/v1/messages", {.status = 200, .body = recorded.str(), .contentType = "text/event-stream"});
    const TarvikModelReply reply = missionGatewayTo(provider).ask(TarvikModelRequest{
        {"anthropic", "claude-sonnet-5", "high", true}, {}, {TarvikModelMessage::user("Read it")}, {}, 32000});

    EXPECT_EQ(json::parse(provider.requests().at(0).body).at("stream"), true);
    ASSERT_EQ(reply.toolCalls.size(), 2u);
    EXPECT_EQ(reply.toolCalls[0].tool, "read_file");
    // The block is kept as the text of a whole JSON object, signature included, and is compared to
    // the letter.
    EXPECT_EQ(reply.reasoningBlocks,
              std::vector<std::string>{R"({"type":"thinking","thinking":"The person wants the file. I should read )"
                                       R"(it first.","signature":"EqQBCgIYAhIM"})"});
}

TEST_F(FunctionTransportBackendTest, ABodyTheBackendRefusesIsToldAsTooLargeAndTheProvidersOwnRefusalAsContext)
{
    LoopbackServer provider;
    provider.reply("/v1/messages",
                   {.status = 413,
                    .body = R"({"type":"error","error":{"type":"request_too_large","message":"Request too large"}})",
                    .contentType = "application/json"});
    // Started by hand and not through `missionGatewayTo`, because the body limit must be set
    // before the backend runs. 64 * 1024 is 65,536 bytes: the text of 100,000 bytes is over it,
    // the text of 10 bytes far under.
    start([&](backend::BackendOptions& options) {
        forwardModelsTo(provider, options);
        options.maxBuildBodyBytes = 64 * 1024;
    });
    const SignedIn user = signIn("ada@example.org");
    pointClientsHere();
    const TarvikModelGateway gateway = TarvikModelGateway::relayed(std::make_shared<TarvikFunctionTransport>(
        [&] { return std::optional<std::string>(user.access); }, std::make_shared<http::CurlHttpClient>()));
    const auto failureFor = [&](std::size_t textBytes) {
        return errorOf<TarvikModelFailure>([&] {
                   gateway.ask(TarvikModelRequest{{"anthropic", "claude-haiku-4-5-20251001", std::nullopt, false},
                                                  {},
                                                  {TarvikModelMessage::user(std::string(textBytes, 'a'))},
                                                  {},
                                                  64});
               })
            .value_or(TarvikModelFailure::network(""));
    };

    const TarvikModelFailure tooLarge = failureFor(100'000);
    ASSERT_TRUE(std::holds_alternative<TarvikModelFailure::PersonNeeded>(tooLarge.value())) << tooLarge.what();
    EXPECT_EQ(std::get<TarvikModelFailure::PersonNeeded>(tooLarge.value()).message,
              "This request (0.1 MB) is larger than the backend takes for one build, so no model saw it. Shorten the "
              "task or read fewer or smaller files.");
    EXPECT_FALSE(tooLarge.isTransient()) << "sending it again would be refused again";
    // Shows that it was the backend that refused: the provider, which would also have answered
    // 413, was not asked.
    EXPECT_TRUE(provider.requests().empty());

    // This small request passes the backend and meets the provider's 413, which is told as a
    // context that is too long and not as a body over the backend's limit.
    EXPECT_EQ(failureFor(10), TarvikModelFailure::contextTooLong());
    // One request in all: the large one never arrived, and the refused small one was not tried
    // again.
    EXPECT_EQ(provider.requests().size(), 1u);
}

} // namespace tarvik::testing
