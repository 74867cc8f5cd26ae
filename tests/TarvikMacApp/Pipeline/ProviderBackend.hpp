#pragma once

#include "BackendSupport/BackendFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"

#include <memory>

namespace tarvik::testing {

// The real backend forwarding every model provider to the loopback `provider`, with Ada signed in
// and the application's backend configuration pointed at it. `connection` reaches the backend and
// retries without waiting.
class ProviderBackendTest : public BackendFixture {
protected:
    void SetUp() override
    {
        startForwardingTo(provider);
        user = signIn("ada@example.org");
        pointClientsHere();
    }

    LoopbackServer provider;
    SignedIn user;
    TarvikMacChatRun::Connection connection{std::make_shared<http::CurlHttpClient>(),
                                            [](std::chrono::milliseconds, std::stop_token) { return true; }};
};

} // namespace tarvik::testing
