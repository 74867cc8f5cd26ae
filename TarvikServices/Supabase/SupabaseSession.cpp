/*
 * Keeps the backend session in the keychain, renews it by trading the refresh token for a new
 * pair, and asks the backend to delete the account. Renewals that overlap in the process share one
 * request through a future guarded by a mutex: the first caller runs it and the others wait for
 * its outcome. Tokens are replaced or removed only after the server has answered, so a transport
 * failure leaves the session as it was.
 */
#include "TarvikServices/Supabase/SupabaseSession.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/ChatSyncError.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <future>
#include <mutex>

namespace {

// Makes one renewal request and settles the session by its answer. A 503, for example, reaches the
// last line and leaves both tokens stored for a later try.
std::string renewOnce(tarvik::http::Client& session, std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    const auto refreshToken = tarvik::hosted::storedToken(TarvikSupabaseSession::refreshAccount);
    if (!key || !refreshToken)
        throw TarvikChatSyncError::signedOut();
    const tarvik::http::Request request{
        .method = "POST",
        .url = tarvik::hosted::address("/auth/v1/token", {{"grant_type", "refresh_token"}}),
        .headers = {{"apikey", *key}, {"content-type", "application/json"}},
        .body = tarvik::json::dump({{"refresh_token", *refreshToken}}),
        .timeout = std::chrono::seconds(30)};
    const auto answer = session.send(request, stop);
    const auto body = tarvik::hosted::objectOrEmpty(answer.body);
    const auto access = tarvik::hosted::text(body, "access_token");
    if (tarvik::hosted::isSuccess(answer.status) && access) {
        // The rotated tokens are stored before the result is published, so the next renewal reads
        // the new refresh token and not the spent one.
        TarvikSupabaseSession::store(*access, tarvik::hosted::text(body, "refresh_token"));
        return *access;
    }
    // A success status gets here only when the answer held no access token.
    if (tarvik::hosted::isSuccess(answer.status) || answer.status == 400 || answer.status == 401) {
        TarvikSupabaseSession::clear();
        throw TarvikChatSyncError::signedOut();
    }
    throw TarvikChatSyncError::message(TarvikL10n::s("sync.renewal.transient"));
}

// Guards renewalInFlight, whose validity means that a renewal is running. It is held only to read
// or swap the future, not during the request.
std::mutex renewalMutex;
std::shared_future<std::string> renewalInFlight;

} // namespace

std::optional<std::string> TarvikSupabaseSession::accessToken()
{
    return tarvik::hosted::storedToken(accessAccount);
}

void TarvikSupabaseSession::store(const std::string& access, const std::optional<std::string>& refresh)
{
    TarvikKeychain::set(access, accessAccount);
    if (refresh && !refresh->empty())
        TarvikKeychain::set(*refresh, refreshAccount);
}

void TarvikSupabaseSession::clear()
{
    TarvikKeychain::remove(accessAccount);
    TarvikKeychain::remove(refreshAccount);
}

std::string TarvikSupabaseSession::refresh(tarvik::http::Client& session, std::stop_token stop)
{
    std::promise<std::string> promise;
    std::shared_future<std::string> joined;
    {
        std::lock_guard lock(renewalMutex);
        if (renewalInFlight.valid())
            joined = renewalInFlight;
        else
            renewalInFlight = promise.get_future().share();
    }
    // A joining caller's own client and stop token go unused; it gets the first caller's token or
    // exception.
    if (joined.valid())
        return joined.get();
    try {
        promise.set_value(renewOnce(session, stop));
    } catch (...) {
        // Waiters are blocked on this promise, so a failure must reach them through it.
        promise.set_exception(std::current_exception());
    }
    std::shared_future<std::string> finished;
    {
        std::lock_guard lock(renewalMutex);
        // The slot is emptied only after the outcome is set, so a caller arriving in between gets
        // that outcome at once and a later one starts anew.
        finished = std::exchange(renewalInFlight, {});
    }
    return finished.get();
}

bool TarvikSupabaseSession::deleteAccount(tarvik::http::Client& session, std::stop_token stop)
{
    const auto access = accessToken();
    if (!access)
        throw TarvikChatSyncError::signedOut();
    deleteAccount(session, *access, stop);
    // Reached only when the deletion succeeded; a failure throws earlier and keeps the person
    // signed in.
    clear();
    return true;
}

void TarvikSupabaseSession::deleteAccount(tarvik::http::Client& session, const std::string& access,
                                          std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikChatSyncError::signedOut();
    const tarvik::http::Request request{
        .method = "POST",
        .url = tarvik::hosted::address("/functions/v1/account"),
        .headers = tarvik::hosted::signedHeaders(*key, access, {{"content-type", "application/json"}}),
        .timeout = std::chrono::seconds(30)};
    const auto answer = session.send(request, stop);
    if (tarvik::hosted::isSuccess(answer.status))
        return;
    // The service's own reason is preferred to the general localized sentence.
    const auto reason = tarvik::hosted::text(tarvik::hosted::objectOrEmpty(answer.body), "error");
    throw TarvikChatSyncError::message(reason.value_or(TarvikL10n::s("account.delete.failed")));
}
