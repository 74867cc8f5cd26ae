#pragma once

#include <optional>
#include <stop_token>
#include <string>

namespace tarvik::http {
class Client;
}

// The stored backend session: the access and refresh tokens in the keychain, their renewal and the
// deletion of the account. Failures are TarvikChatSyncError; transport failures pass through as
// tarvik::http::Error. Blocking: call the network operations from a worker.
class TarvikSupabaseSession {
public:
    static constexpr const char* accessAccount = "supabase.access";
    static constexpr const char* refreshAccount = "supabase.refresh";

    static bool isSignedIn() { return accessToken().has_value(); }
    static std::optional<std::string> accessToken();
    // An absent or empty refresh token leaves the stored one as it is.
    static void store(const std::string& access, const std::optional<std::string>& refresh);
    static void clear();

    // The renewed access token. Only a refusal (400 or 401) or an answer without a token ends the
    // session; a busy or failing server leaves it in place and fails with a message. Calls that
    // overlap share one request, since the server rotates the refresh token on every renewal.
    static std::string refresh(tarvik::http::Client& session, std::stop_token stop = {});
    static bool deleteAccount(tarvik::http::Client& session, std::stop_token stop = {});
    // The same deletion for the account whose access token is `access`, leaving the stored session
    // alone: for a sign-in kept elsewhere.
    static void deleteAccount(tarvik::http::Client& session, const std::string& access, std::stop_token stop);
};
