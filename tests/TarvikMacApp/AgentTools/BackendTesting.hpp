#pragma once

#include "Support/LoopbackServer.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

// A loopback server standing in for the backend, with the configuration pointed at it and an
// access token that counts how often it was asked for.
class AgentToolsBackendTest : public ::testing::Test {
protected:
    std::function<std::optional<std::string>()> tokenSource(std::optional<std::string> token = "access-token")
    {
        return [this, token] {
            ++tokenRequests;
            return token;
        };
    }

    void answer(const std::string& function, int status, const std::string& body)
    {
        server.reply("/functions/v1/" + function, {.status = status, .body = body, .contentType = "application/json"});
    }

    // The body of the last request, as JSON.
    tarvik::json::Value lastBody() const { return tarvik::json::parse(server.requests().back().body); }

    tarvik::testing::TarvikHome home;
    tarvik::testing::LoopbackServer server;
    tarvik::testing::ScopedEnvironment address{"TARVIK_BACKEND_URL", server.url("")};
    tarvik::testing::ScopedEnvironment key{"TARVIK_BACKEND_KEY", "publishable-key"};
    int tokenRequests = 0;
};
