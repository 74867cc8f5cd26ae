#pragma once

#include "TarvikServices/Supabase/Account.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
class MainQueue;
}

// The application's client of the backend's sign-in service: the browser sign-in with its callback
// hand-off (for connectors and Google account sign-in), e-mail code sign-in, and sign-out.
//
// The waiting operations block their caller until the callback link arrives, the sign-in is
// closed or replaced, or three minutes pass: call them from a worker. `deliver` and `closeSignIn`
// may be called from any thread; the time-out fires on the main queue.
class TarvikSupabaseAuth {
public:
    using Parameters = std::map<std::string, std::string>;

    struct ProviderSession {
        std::string providerToken;
        std::optional<std::string> providerRefreshToken;
        std::optional<std::string> supabaseAccessToken;
    };

    static constexpr std::chrono::seconds handoffTimeout{180};
    // Said at once when the desktop has no browser to open the sign-in page in.
    static constexpr const char* noBrowserSentence = "Could not open your browser to sign in.";

    TarvikSupabaseAuth(tarvik::MainQueue& queue, std::shared_ptr<tarvik::http::Client> session);
    ~TarvikSupabaseAuth();
    TarvikSupabaseAuth(const TarvikSupabaseAuth&) = delete;
    TarvikSupabaseAuth& operator=(const TarvikSupabaseAuth&) = delete;

    static TarvikSupabaseAuth& shared();

    // Appends one line to the connection log; never fails.
    static void trail(std::string_view message);
    static std::filesystem::path trailPath();

    // Opens `url` in the browser and waits for the link that comes back to the application.
    std::string returnTrip(const std::string& url, std::stop_token stop = {});
    // Hands an incoming link to the waiting sign-in; true when it took it. A link is taken only on
    // the callback address and only with the `state` its sign-in sent.
    bool deliver(const std::string& callback);
    void closeSignIn();

    ProviderSession connectGoogle(const std::vector<std::string>& scopes, std::stop_token stop = {});
    ProviderSession connectAzure(const std::vector<std::string>& scopes, std::stop_token stop = {});

    TarvikAccount signInWithGoogle(std::stop_token stop = {});
    void sendEmailCode(const std::string& email, std::stop_token stop = {});
    TarvikAccount verifyEmailCode(const std::string& code, const std::string& email, std::stop_token stop = {});
    // Sign in with Apple needs Apple's own platform: it always fails as not enabled.
    TarvikAccount signInWithApple(const std::string& idToken, const std::string& rawNonce, const std::string& name);
    void signOut();

    // The callback parameters in the address's fragment.
    static Parameters fragment(const std::string& url);
    // Whether a link is the application's callback address (scheme, host and path).
    static bool isCallbackAddress(std::string_view link);

private:
    struct Handoff;
    struct State;

    ProviderSession connectProvider(const std::string& provider, const std::vector<std::string>& scopes,
                                    const tarvik::hosted::QueryItems& extra, std::stop_token stop);
    // Throws when the backend says it cannot send a browser on to `provider`; an answer that says
    // nothing either way lets the sign-in go ahead.
    void requireProviderSetUp(const std::string& provider, std::stop_token stop);
    Parameters authorize(const std::string& provider, const std::optional<std::string>& scopes,
                         const tarvik::hosted::QueryItems& extra, std::stop_token stop);
    std::string authenticate(const std::string& url, const std::optional<std::string>& state, std::stop_token stop);
    TarvikAccount signedIn(const std::string& access, const std::optional<std::string>& refresh,
                           TarvikAuthProvider provider, std::stop_token stop);
    TarvikAccount user(const std::string& accessToken, TarvikAuthProvider provider, std::stop_token stop);
    std::string post(const std::string& path, const std::string& key, const std::string& body, std::stop_token stop);

    std::shared_ptr<State> m_state;
};
