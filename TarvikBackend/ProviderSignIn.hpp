#pragma once

#include "TarvikBackend/BackendOptions.hpp"
#include "TarvikBackend/Exchange.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tarvik::backend {

class Store;

// Connecting a person's Google or Microsoft account: an OAuth 2.0 authorisation-code sign-in with
// PKCE against the configured provider, whose tokens go back to the application's own link the
// way a provider sign-in hands them over, and the renewal of those tokens for the person.
//
// The server keeps only a digest of each refresh token it handed out, claimed by the first
// signed-in person who renews with it: it renews nothing it did not issue, and nothing for anyone
// else. The provider's tokens themselves stay with the application.
class ProviderSignIn {
public:
    // A sign-in started but not come back within this long is forgotten.
    static constexpr double flowLifetime = 600;
    // Sign-ins waiting from one client address; past it that address's oldest give way, so one
    // client cannot crowd out everyone else's.
    static constexpr std::size_t maxPendingFlowsPerClient = 8;
    // However many addresses start them, so that unsigned requests cannot fill the memory.
    static constexpr std::size_t maxPendingFlows = 10'000;

    ProviderSignIn(Store& store, const OAuthProviders& providers, const Clock& clock,
                   std::shared_ptr<http::Client> client);

    // GET /auth/v1/authorize?provider=google|azure&redirect_to&scopes&state[&access_type&prompt]:
    // the browser goes on to the provider.
    ServerResponse start(const ServerRequest& request, const std::string& ownOrigin);
    // GET /auth/v1/callback?code&state (or error): the provider's answer; the browser goes back to
    // the application with the tokens. Blocks while the provider is asked.
    ServerResponse finish(const ServerRequest& request, const std::string& ownOrigin);
    // GET /auth/v1/settings: {"external": {"google": bool, "azure": bool}}, whether this server can
    // send a browser on to each provider, so the application can say so before opening one.
    ServerResponse settings() const;
    // POST /functions/v1/google {"refresh_token"} for `userID`: {"access_token"}, {"revoked": true}
    // or {"message"}. Blocks while the provider is asked.
    ServerResponse renew(const ServerRequest& request, const std::string& userID);

private:
    struct Flow {
        std::string provider;
        std::string verifier;
        std::string redirect;
        std::string state;
        std::string client;
        double startedAt = 0;
        // The order flows were started in, oldest first.
        std::uint64_t sequence = 0;
    };

    const OAuthProvider* provider(const std::string& name) const;
    double now() const { return m_clock.now().unixSeconds(); }
    void keep(const std::string& refreshToken, const std::string& provider, const std::string& userID);

    Store& m_store;
    OAuthProviders m_providers;
    const Clock& m_clock;
    std::shared_ptr<http::Client> m_client;
    std::mutex m_mutex;
    std::map<std::string, Flow> m_flows;
    std::uint64_t m_started = 0;
};

} // namespace tarvik::backend
