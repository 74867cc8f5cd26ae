#pragma once

#include "Support/LoopbackServer.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikBackend/BackendServer.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::testing {

struct SignedIn {
    std::string access;
    std::string refresh;
    std::string userID;
};

// A real server on 127.0.0.1 (a free port) with its data in a temporary TARVIK_HOME, a clock the
// test moves, and its console captured so tests can read the e-mail codes it prints.
class BackendFixture : public ::testing::Test {
protected:
    // The server stops before the loopback servers of derived fixtures, so that it lets go of the
    // connections it keeps open to them.
    void TearDown() override { server.reset(); }
    void start(const std::function<void(backend::BackendOptions&)>& configure = {});
    // Gives the server a key for every model provider, each provider's address on `provider`
    // (Anthropic at "/v1/messages", OpenAI at "/v1/chat/completions" and "/v1/responses", Gemini
    // under "/v1beta").
    static void forwardModelsTo(const LoopbackServer& provider, backend::BackendOptions& options);
    // Starts the server forwarding every model provider to `provider`.
    void startForwardingTo(const LoopbackServer& provider);

    // The backend answering model calls from the shipped recordings, `pace` between their pieces.
    static std::function<void(backend::BackendOptions&)> shippedRecordings(
        std::chrono::milliseconds pace = std::chrono::milliseconds(0));

    // Sends a request with the publishable key; `bearer` adds an Authorization header.
    http::Response call(const std::string& method, const std::string& path, const std::string& body = {},
                        const std::string& bearer = {}, std::vector<http::Header> headers = {});
    http::Response post(const std::string& path, const json::Value& body, const std::string& bearer = {});

    // The last code the server printed for `email`.
    std::string codeFor(const std::string& email) const;
    // Every line the server printed so far.
    std::vector<std::string> console() const;
    SignedIn signIn(const std::string& email);
    // Points the application's backend configuration (address and publishable key) at this server
    // for the rest of the test.
    void pointClientsHere();

    TarvikHome home;
    ManualClock clock{Date::fromUnix(1'765'700'000)};
    std::unique_ptr<backend::BackendServer> server;
    http::CurlHttpClient client;

private:
    std::optional<ScopedEnvironment> m_clientAddress;
    std::optional<ScopedEnvironment> m_clientKey;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_console;
};

} // namespace tarvik::testing
