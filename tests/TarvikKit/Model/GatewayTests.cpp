#include "TarvikKit/Model/AnthropicAdapter.hpp"
#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/GeminiAdapter.hpp"
#include "TarvikKit/Model/ModelGateway.hpp"
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/OpenAICompatibleAdapter.hpp"
#include "TarvikKit/Model/StreamedAnswer.hpp"
#include "TarvikKit/Model/URLSessionTransport.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Task.hpp"

#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikKit/Fixtures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

using namespace std::chrono_literals;

namespace {

using F = TarvikModelFailure;
using tarvik::testing::kitFixture;
using tarvik::testing::LoopbackServer;

// A transport that answers with what the test hands it, for the cases a real server cannot
// produce (statuses below 200, errors of the transport itself).
class ScriptedTransport final : public TarvikTransport {
public:
    std::function<tarvik::http::Response(const tarvik::http::Request&)> answer;
    mutable std::vector<tarvik::http::Request> sent;
    tarvik::http::Response send(const tarvik::http::Request& request, std::stop_token) const override
    {
        sent.push_back(request);
        return answer(request);
    }
};

TarvikModelRequest request(std::string provider, std::vector<TarvikToolSchema> tools = {})
{
    return {{std::move(provider), "model-7", std::nullopt, false},
            {},
            {TarvikModelMessage::user("hi")},
            std::move(tools),
            64};
}

const TarvikToolSchema tool{"read_file", "Reads.", "{}"};
const std::string chatReply = R"({"choices":[{"message":{"content":"fine"},"finish_reason":"stop"}]})";

std::optional<F> failureOf(const std::function<void()>& call)
{
    return tarvik::testing::errorOf<F>(call);
}

TEST(ModelGateway, ChecksProviderKeyAndAbilitiesBeforeSending)
{
    auto transport = std::make_shared<ScriptedTransport>();
    transport->answer = [](const auto&) { return tarvik::http::Response{.status = 200, .body = chatReply}; };
    std::vector<std::string> asked;
    const TarvikCredentials credentials{[&](const std::string& provider) -> std::optional<std::string> {
        asked.push_back(provider);
        return provider == "openai" ? "" : "sk-live";
    }};
    const TarvikModelGateway gateway(
        {std::make_shared<TarvikOpenAICompatibleAdapter>(TarvikOpenAICompatibleAdapter::openAI()),
         std::make_shared<TarvikOpenAICompatibleAdapter>(TarvikOpenAICompatibleAdapter::kimi())},
        transport, credentials, {{"model-7", TarvikModelAbilities{.contextTokens = 8000, .tools = false}}});

    EXPECT_EQ(failureOf([&] { gateway.ask(request("gemini")); }), F::modelUnavailable("gemini", "model-7"));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(failureOf([&] { gateway.ask(request("openai")); }), F::noCredentials("openai"));
    EXPECT_EQ(failureOf([&] { gateway.ask(request("kimi", {tool})); }), F::unsupported("tool calling", "model-7"));
    EXPECT_TRUE(transport->sent.empty());
    EXPECT_EQ(gateway.ask(request("kimi")).text, "fine");
    EXPECT_EQ(transport->sent.size(), 1u);
}

TEST(ModelGateway, SendsSuccessesToDecodeAndEverythingElseToFailure)
{
    auto transport = std::make_shared<ScriptedTransport>();
    const TarvikModelGateway gateway({std::make_shared<TarvikAnthropicAdapter>("https://a.test/v1/messages")},
                                     transport, {[](const std::string&) { return "sk-ant-secret-0123456789"; }});
    const auto answering = [&](int status, std::string body) {
        transport->answer = [=](const auto&) { return tarvik::http::Response{.status = status, .body = body}; };
    };

    answering(199, "");
    EXPECT_EQ(failureOf([&] { gateway.ask(request("anthropic")); }), F::refusedByProvider("HTTP 199"));
    answering(300, "");
    EXPECT_EQ(failureOf([&] { gateway.ask(request("anthropic")); }), F::refusedByProvider("HTTP 300"));
    answering(204, "");
    EXPECT_EQ(failureOf([&] { gateway.ask(request("anthropic")); }), F::malformedReply("reply was not valid JSON"));
    answering(200, "[]");
    EXPECT_EQ(failureOf([&] { gateway.ask(request("anthropic")); }), F::malformedReply("reply was not a JSON object"));

    transport->answer = [](const auto&) -> tarvik::http::Response { throw F::rateLimited("anthropic"); };
    EXPECT_EQ(failureOf([&] { gateway.ask(request("anthropic")); }), F::rateLimited("anthropic"));
    transport->answer = [](const auto&) -> tarvik::http::Response {
        throw tarvik::http::Error(tarvik::http::Error::Kind::timedOut, "Timeout was reached");
    };
    EXPECT_EQ(failureOf([&] { gateway.ask(request("anthropic")); }), F::network("Timeout was reached"));
}

TEST(ModelGateway, NeverPassesTheProviderKeyOnInAFailure)
{
    const std::string key = "sk-ant-api03-live-key-abcdefghijklmnop";
    auto transport = std::make_shared<ScriptedTransport>();
    const TarvikModelGateway gateway({std::make_shared<TarvikAnthropicAdapter>("https://a.test/v1/messages")},
                                     transport, {[&](const std::string&) { return key; }});
    const std::vector<std::function<tarvik::http::Response(const tarvik::http::Request&)>> leaks = {
        [&](const auto&) -> tarvik::http::Response { throw std::runtime_error("could not send header " + key); },
        [&](const auto&) -> tarvik::http::Response { throw F::network("proxy said " + key); },
        [&](const auto&) {
            return tarvik::http::Response{.status = 400,
                                          .body = R"({"error":{"message":"invalid x-api-key )" + key + R"("}})"};
        },
        [&](const auto&) {
            return tarvik::http::Response{.status = 503, .body = R"({"error":{"message":"busy )" + key + R"("}})"};
        },
        // A success that is no JSON, echoing what was sent: the reader stops inside the string.
        [&](const auto&) {
            return tarvik::http::Response{.status = 200, .body = "{\"echo\":\"x-api-key: " + key + "\n"};
        },
    };
    for (const auto& leak : leaks) {
        transport->answer = leak;
        const auto failure = failureOf([&] { gateway.ask(request("anthropic")); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(std::string(failure->what()).find("live-key"), std::string::npos) << failure->what();
    }
}

TEST(ModelGateway, StandardGatewayServesExactlyTheFiveProviders)
{
    auto transport = std::make_shared<ScriptedTransport>();
    transport->answer = [](const auto&) {
        return tarvik::http::Response{.status = 200,
                                      .body = R"({"candidates":[{"content":{"parts":[{"text":"g"}]}}]})"};
    };
    const TarvikModelGateway gateway = TarvikModelGateway::standard(transport,
                                                                    {[](const std::string&) { return "k"; }});
    std::vector<std::string> ids;
    for (const auto& [id, adapter] : gateway.adapters())
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"anthropic", "google", "kimi", "openai", "openai-responses"}));
    EXPECT_TRUE(gateway.abilities().empty());

    EXPECT_EQ(failureOf([&] { gateway.ask(request("gemini", {tool})); }), F::modelUnavailable("gemini", "model-7"));
    EXPECT_EQ(gateway.ask(request("google", {tool})).text, "g");
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].url,
              "https://generativelanguage.googleapis.com/v1beta/models/model-7:generateContent");
}

class GatewayOverHttp : public ::testing::Test {
protected:
    LoopbackServer server;
    std::shared_ptr<tarvik::http::CurlHttpClient> client = std::make_shared<tarvik::http::CurlHttpClient>();
};

TEST_F(GatewayOverHttp, CallsTheProviderExactlyAsTheAdapterBuiltTheRequest)
{
    server.reply("/v1/messages",
                 {.body = kitFixture("adapters/anthropic-reply.json"), .contentType = "application/json"});
    const TarvikModelGateway gateway({std::make_shared<TarvikAnthropicAdapter>(server.url("/v1/messages"))},
                                     std::make_shared<TarvikURLSessionTransport>(client),
                                     {[](const std::string&) { return "sk-ant-key"; }});
    const TarvikModelReply reply = gateway.ask(request("anthropic"));
    EXPECT_EQ(reply.text, "Let me look.");
    EXPECT_EQ(reply.toolCalls.size(), 2u);

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].header("x-api-key"), "sk-ant-key");
    EXPECT_EQ(received[0].header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(
        received[0].body,
        R"({"model":"model-7","max_tokens":64,"messages":[{"role":"user","content":[{"type":"text","text":"hi"}]}]})");

    server.reply("/v1/messages", {.status = 429, .body = R"({"error":{"message":"slow down"}})"});
    EXPECT_EQ(failureOf([&] { gateway.ask(request("anthropic")); }), F::rateLimited("anthropic"));
}

TEST_F(GatewayOverHttp, ACancelledCallEndsPromptlyAsANetworkFailure)
{
    auto never = server.stream("/v1/chat/completions"); // answers its head, then nothing
    const TarvikModelGateway gateway(
        {std::make_shared<TarvikOpenAICompatibleAdapter>("openai", server.url("/v1/chat/completions"), true)},
        std::make_shared<TarvikURLSessionTransport>(client), {[](const std::string&) { return "sk-key"; }});
    std::promise<std::optional<F>> outcome;
    tarvik::Task call(
        [&](std::stop_token stop) { outcome.set_value(failureOf([&] { gateway.ask(request("openai"), stop); })); });
    ASSERT_EQ(server.requestsOnceThereAre(1).size(), 1u);
    call.cancel();
    const auto failure = outcome.get_future().get();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(std::holds_alternative<F::Network>(failure->value())) << failure->what();
    never->finish();
}

// A caller that streams feeds the client's chunks to a streamed answer; text is there as soon as
// its event arrives.
TEST_F(GatewayOverHttp, StreamedTextArrivesAsItIsSent)
{
    auto events = server.stream("/v1/messages", {.contentType = "text/event-stream"});
    std::mutex mutex;
    std::condition_variable changed;
    const TarvikAnthropicStream decoder;
    TarvikStreamedAnswer answer(decoder);
    tarvik::http::BodyHandler handler;
    handler.onChunk = [&](std::string_view chunk) {
        std::lock_guard lock(mutex);
        answer.accept(chunk);
        changed.notify_all();
    };
    const auto textReaches = [&](const std::string& text) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return answer.assembler().reply().text == text; });
    };

    std::atomic<int> status = 0;
    tarvik::Task reading([&](std::stop_token stop) {
        status = client->stream({.method = "POST", .url = server.url("/v1/messages")}, handler, stop).status;
    });
    events->push(
        "data: "
        "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"Hel\"}}\n\n");
    EXPECT_TRUE(textReaches("Hel"));
    events->push(
        "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"lo\"}}\n\n");
    EXPECT_TRUE(textReaches("Hello"));
    events->push("data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"}}\n\n"
                 "data: {\"type\":\"message_stop\"}\n\n");
    events->finish();
    reading.join();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer.assembler().finish().stop, TarvikStopReason::finished);
}

} // namespace
