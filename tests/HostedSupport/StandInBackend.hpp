#pragma once

#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace tarvik::testing {

// A loopback server standing in for the backend, with the application's backend configuration
// pointed at it and an access token that counts how often it was asked for.
class StandInBackendTest : public ::testing::Test {
protected:
    static constexpr const char* publishableKey = "publishable-key";

    std::function<std::optional<std::string>()> tokenSource(std::optional<std::string> token = "access-token")
    {
        return [this, token] {
            ++tokenRequests;
            return token;
        };
    }

    // Answers every later request to `path` with `status` and the JSON `body`.
    void answerAt(const std::string& path, int status, const std::string& body)
    {
        server.reply(path, {.status = status, .body = body, .contentType = "application/json"});
    }

    // The same for the backend function `function`.
    void answer(const std::string& function, int status, const std::string& body)
    {
        answerAt("/functions/v1/" + function, status, body);
    }

    // The body of the last request, as JSON.
    json::Value lastBody() const { return json::parse(server.requests().back().body); }

    TarvikHome home;
    LoopbackServer server;
    ScopedEnvironment address{"TARVIK_BACKEND_URL", server.url("")};
    ScopedEnvironment key{"TARVIK_BACKEND_KEY", publishableKey};
    int tokenRequests = 0;
};

} // namespace tarvik::testing
