#pragma once

#include "Support/LoopbackServer.hpp"
#include "TarvikBackend/BackendOptions.hpp"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tarvik::testing {

// An OAuth 2.0 provider on loopback, answering as Google's and Microsoft's token endpoints do: it
// approves a sign-in at once, checks the PKCE verifier and the client's secret, and renews access
// tokens until a refresh token is revoked.
class LoopbackOAuthProvider {
public:
    static constexpr const char* clientID = "client-1.apps.example.org";
    static constexpr const char* clientSecret = "client-secret-1";

    LoopbackOAuthProvider();

    // Points a backend provider here.
    void configure(backend::OAuthProvider& provider) const;
    // What the person's browser does at the provider: given the provider address the backend sent
    // it to, the backend callback address it returns to with a fresh code.
    std::string approve(const std::string& authorizeURL);
    void revoke(const std::string& refreshToken);

    // The query item `name` of an address, decoded.
    static std::string queryItem(const std::string& url, const std::string& name);

    LoopbackServer server;

private:
    LoopbackReply token(const LoopbackRequest& request);

    std::mutex m_mutex;
    std::string m_challenge;
    std::string m_code;
    std::set<std::string> m_revoked;
    int m_issued = 0;
};

} // namespace tarvik::testing
