#include "TarvikMacApp/Pipeline/FunctionTransport.hpp"

#include "BackendSupport/BackendFixture.hpp"
#include "HostedSupport/StandInBackend.hpp"
#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikKit/Model/ModelGateway.hpp"
#include "TarvikKit/Model/ModelRequest.hpp"

namespace tarvik::testing {

namespace {

http::Request functionTransportRequest(std::string url, std::string body,
                                       std::chrono::duration<double> timeout = std::chrono::seconds(60))
{
    return {.method = "POST",
            .url = std::move(url),
            .headers = {{"x-api-key", "server-held"}, {"anthropic-version", "2023-06-01"}},
            .body = std::move(body),
            .timeout = timeout};
}

} // namespace

// The transport in front of a stand-in build function that records what it is sent.
class FunctionTransportTest : public StandInBackendTest {
protected:
    TarvikModelFailure failureOf(const http::Request& request, std::optional<std::string> token = "access")
    {
        const TarvikFunctionTransport transport([token] { return token; }, client);
        return tarvik::testing::errorOf<TarvikModelFailure>([&] { transport.send(request, {}); })
            .value_or(TarvikModelFailure::network(""));
    }

    http::Response send(const http::Request& request)
    {
        return TarvikFunctionTransport([] { return std::optional<std::string>("access"); }, client).send(request, {});
    }

    std::shared_ptr<http::Client> client = std::make_shared<http::CurlHttpClient>();
};

TEST_F(FunctionTransportTest, ForwardsOnlyTheBodyInAnEnvelope)
{
    server.reply("/functions/v1/build", {.status = 200, .body = R"({"content":[]})"});
    const struct {
        std::string url;
        std::string body;
        json::Value model;
        json::Value effort;
    } cases[] = {
        {"https://api.anthropic.com/v1/messages", R"({"model":"claude-x","effort":"max","max_tokens":9})", "claude-x",
         "max"},
        {"https://generativelanguage.googleapis.com/v1beta/models/gemini-3-8-flash:generateContent?alt=sse",
         R"({"contents":[]})", "gemini-3-8-flash", nullptr},
        {"https://example.org/v1beta/models/gemini-x/operations", R"({"model":7,"effort":{"level":2}})", "gemini-x",
         json::Value{{"level", 2}}},
    };
    for (const auto& entry : cases) {
        const http::Response answer = send(functionTransportRequest(entry.url, entry.body));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, R"({"content":[]})");
        const LoopbackRequest forwarded = server.requests().back();
        EXPECT_EQ(json::parse(forwarded.body), (json::Value{{"model", entry.model},
                                                            {"effort", entry.effort},
                                                            {"stream", false},
                                                            {"body", json::parse(entry.body)}}))
            << entry.url;
        EXPECT_EQ(forwarded.header("apikey"), publishableKey);
        EXPECT_EQ(forwarded.header("authorization"), "Bearer access");
        EXPECT_EQ(forwarded.header("x-api-key"), "") << "the provider's headers stay behind";
        EXPECT_NE(forwarded.header("accept"), "text/event-stream") << "the answer is not a stream";
    }
}

TEST_F(FunctionTransportTest, RefusesWhatItCannotForwardInOrder)
{
    const auto valid = functionTransportRequest("https://api.anthropic.com/v1/messages", R"({"model":"m"})");
    EXPECT_EQ(failureOf(valid, std::nullopt), TarvikModelFailure::personNeeded("Sign in again — the session expired."));
    EXPECT_EQ(failureOf(functionTransportRequest("https://x.org/v1", ""), std::nullopt),
              TarvikModelFailure::personNeeded("Sign in again — the session expired."));
    EXPECT_EQ(failureOf(functionTransportRequest("https://x.org/v1", "[1]")),
              TarvikModelFailure::network("The request had no body to forward."));
    EXPECT_EQ(failureOf(functionTransportRequest("https://x.org/v1beta/models/", "{}")),
              TarvikModelFailure::network("The request named no model."));
    {
        ScopedEnvironment noKey("TARVIK_BACKEND_KEY", std::nullopt);
        ScopedEnvironment elsewhere("TARVIK_HOME", "/nonexistent-tarvik-home");
        const TarvikModelFailure unconfigured = failureOf(valid, std::nullopt);
        EXPECT_EQ(unconfigured,
                  TarvikModelFailure::personNeeded("This build has no project, so it cannot reach a model."));
        EXPECT_FALSE(unconfigured.isTransient());
        EXPECT_TRUE(unconfigured.needsAPerson());
    }
    for (const auto& request : server.requests())
        EXPECT_NE(request.target, "/functions/v1/build") << "nothing was forwarded";
    {
        // Port 9 on loopback answers nothing: no token then comes of an unreachable backend.
        ScopedEnvironment down("TARVIK_BACKEND_URL", "http://127.0.0.1:9");
        const TarvikModelFailure unreachable = failureOf(valid, std::nullopt);
        EXPECT_EQ(unreachable, TarvikModelFailure::network("The backend at http://127.0.0.1:9 did not answer, so "
                                                           "nothing was sent. Check that it is running and that this "
                                                           "computer is online."));
        EXPECT_FALSE(unreachable.needsAPerson());
    }
}

TEST_F(FunctionTransportTest, ReadsRefusalsAndPassesEverythingElseOn)
{
    const auto request = functionTransportRequest("https://api.anthropic.com/v1/messages", R"({"model":"m"})");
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
            EXPECT_EQ(failureOf(request), *entry.failure) << entry.body;
        } else {
            const http::Response answer = send(request);
            EXPECT_EQ(answer.status, entry.status);
            EXPECT_EQ(answer.body, entry.body);
        }
    }
}

TEST(FunctionTransport, ModelInPathAndServerHeldKey)
{
    EXPECT_EQ(TarvikFunctionTransport::modelInPath(std::nullopt), std::nullopt);
    EXPECT_EQ(TarvikFunctionTransport::modelInPath("https://h/v1beta/models/gemini%2Dx:generateContent"), "gemini%2Dx");
    EXPECT_EQ(TarvikFunctionTransport::modelInPath("https://h/v1/models/"), std::nullopt);
    EXPECT_EQ(TarvikFunctionTransport::modelInPath("https://h/v1/messages?next=/models/x"), std::nullopt);
    for (const std::string provider : {"anthropic", "openai", "google", "kimi", ""})
        EXPECT_EQ(TarvikServerHeldKey::credentials().key(provider), "server-held") << provider;
}

// The model gateway of the agent runtime, with no provider key on this machine, through the real
// backend to a loopback provider.
class FunctionTransportBackendTest : public BackendFixture {};

TEST_F(FunctionTransportBackendTest, TheStandardGatewayReachesTheProviderThroughTheBackend)
{
    LoopbackServer provider;
    provider.reply("/v1/messages", {.status = 200,
                                    .body = R"({"content":[{"type":"text","text":"Ready."}],"stop_reason":"end_turn",)"
                                            R"("usage":{"input_tokens":5,"output_tokens":2}})",
                                    .contentType = "application/json"});
    startForwardingTo(provider);
    const SignedIn user = signIn("ada@example.org");
    pointClientsHere();

    const auto transport = std::make_shared<TarvikFunctionTransport>(
        [&] { return std::optional<std::string>(user.access); }, std::make_shared<http::CurlHttpClient>());
    const TarvikModelGateway gateway = TarvikModelGateway::standard(transport, TarvikServerHeldKey::credentials());
    const TarvikModelReply reply = gateway.ask(TarvikModelRequest{
        {"anthropic", "claude-haiku-4-5-20251001", std::nullopt, false}, {}, {TarvikModelMessage::user("Hi")}, {}, 64});
    EXPECT_EQ(reply.text, "Ready.");
    EXPECT_EQ(reply.inputTokens, 5);
    EXPECT_EQ(provider.requests().at(0).header("x-api-key"), "anthropic-test-key");
}

TEST_F(FunctionTransportBackendTest, ABodyTheBackendRefusesIsToldAsTooLargeAndTheProvidersOwnRefusalAsContext)
{
    LoopbackServer provider;
    provider.reply("/v1/messages",
                   {.status = 413,
                    .body = R"({"type":"error","error":{"type":"request_too_large","message":"Request too large"}})",
                    .contentType = "application/json"});
    start([&](backend::BackendOptions& options) {
        forwardModelsTo(provider, options);
        options.maxBuildBodyBytes = 64 * 1024;
    });
    const SignedIn user = signIn("ada@example.org");
    pointClientsHere();
    const TarvikModelGateway gateway = TarvikModelGateway::standard(
        std::make_shared<TarvikFunctionTransport>([&] { return std::optional<std::string>(user.access); },
                                                  std::make_shared<http::CurlHttpClient>()),
        TarvikServerHeldKey::credentials());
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
    EXPECT_TRUE(provider.requests().empty());

    EXPECT_EQ(failureFor(10), TarvikModelFailure::contextTooLong());
    EXPECT_EQ(provider.requests().size(), 1u);
}

} // namespace tarvik::testing
