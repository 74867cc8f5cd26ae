/*
 * Trades a connector's kept refresh token for a new access token by posting it to the backend. The
 * renewal needs three things in turn: the refresh token, the backend's anonymous key and the
 * signed-in person's access token, and it gives nothing as soon as one is lacking. The last comes
 * from a callback shared by all threads under a mutex, which has to be installed before a renewal
 * can succeed.
 */
#include "TarvikUI/Connectors/GoogleToken.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"

#include <mutex>

namespace {

std::mutex sessionMutex;
// Empty until setSession is called; renew treats an empty callback like a signed-out person.
TarvikGoogleToken::Session currentSession;

} // namespace

void TarvikGoogleToken::setSession(Session session)
{
    std::lock_guard lock(sessionMutex);
    currentSession = std::move(session);
}

TarvikGoogleToken::Session TarvikGoogleToken::session()
{
    std::lock_guard lock(sessionMutex);
    return currentSession;
}

std::optional<std::string> TarvikGoogleToken::renew(TarvikConnectorKind kind)
{
    namespace hosted = tarvik::hosted;
    const auto refresh = hosted::storedToken(tarvik::connectorKind::secondaryAccount(kind));
    if (!refresh)
        return std::nullopt;
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return std::nullopt;
    // session() hands back a copy and releases the mutex before the callback runs. The callback
    // may block, and running it under the lock would hold up every other reader and setSession.
    const auto source = session();
    const auto access = source ? source() : std::nullopt;
    if (!access)
        return std::nullopt;

    tarvik::http::Response response;
    try {
        response = hosted::sharedSession()->send(
            {.method = "POST",
             .url = hosted::address("/functions/v1/google"),
             .headers = hosted::signedHeaders(*key, *access, {{"content-type", "application/json"}}),
             .body = tarvik::json::Value{{"refresh_token", *refresh}}.dump(),
             .timeout = std::chrono::seconds(40)});
    } catch (const tarvik::http::Error&) {
        return std::nullopt;
    }
    // The body decides, whatever the status.
    const auto parsed = tarvik::json::parseOrNothing(response.body);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const std::string id(tarvik::connectorKind::id(kind));
    // An empty token is treated as none, so it never overwrites the kept one and the answer is
    // read as a refusal below.
    if (auto token = hosted::text(*parsed, "access_token"); token && !token->empty()) {
        TarvikKeychain::set(*token, tarvik::connectorKind::keychainAccount(kind));
        // A provider that rotates refresh tokens (Microsoft does) hands out the next one here; the
        // one sent may stop working once it has been replaced.
        if (const auto next = hosted::text(*parsed, "refresh_token"); next && !next->empty())
            TarvikKeychain::set(*next, tarvik::connectorKind::secondaryAccount(kind));
        TarvikSupabaseAuth::trail(id + ": renewed for another hour");
        return token;
    }
    // Only a JSON true counts as revoked. This branch and the one after it both return nothing and
    // leave the kept tokens alone; they differ in what the trail records.
    if (const auto revoked = parsed->find("revoked");
        revoked != parsed->end() && revoked->is_boolean() && revoked->get<bool>()) {
        TarvikSupabaseAuth::trail(id + ": revoked — it has to be connected again");
        return std::nullopt;
    }
    TarvikSupabaseAuth::trail(id + ": could not renew — " +
                              hosted::text(*parsed, "message").value_or("no reason given"));
    return std::nullopt;
}
