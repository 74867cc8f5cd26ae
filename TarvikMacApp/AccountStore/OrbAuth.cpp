/*
 * Signs a person in to the backend by an emailed code or through Google in the browser, and hands
 * out bearer tokens for hosted calls. Requests run on workers, whose answers are posted to the
 * main queue, where the stage changes. The refresh token lives in memory and in the keychain,
 * written by a separate thread in posting order; the access token lives only in memory. Both
 * sign-in paths store just the refresh token and the address, so the first `accessToken` call
 * afterwards has to renew. `m_accessMutex` guards the two tokens in memory, and `m_renewMutex`
 * lets one renewal run at a time.
 */
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Random.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/Account.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"
#include "TarvikViews/UrlOpener.hpp"

#include <cstdio>
#include <thread>

namespace {

// These calls carry the project key alone and no bearer token, because they are made before there
// is a usable access token or to obtain one.
tarvik::http::Request orbAuthRequest(const std::string& key, std::string_view path,
                                     const tarvik::hosted::QueryItems& query, const tarvik::json::Value& body)
{
    return {.method = "POST",
            .url = tarvik::hosted::address(path, query),
            .headers = {{"apikey", key}, {"Content-Type", "application/json"}},
            .body = tarvik::json::dump(body),
            .timeout = std::chrono::seconds(60)};
}

std::string orbAuthUnreachable(const std::exception& error)
{
    return std::string("Could not reach the sign-in service — ") + error.what();
}

} // namespace

// Owned jointly by the `TarvikOrbKeychainWrites` object and its thread, so a thread that was
// detached still has valid state to work on.
struct TarvikOrbKeychainWrites::Shared {
    mutable std::mutex mutex;
    // Signals in both directions: to the writer that there is work or an end, and to `await` that
    // a write has finished. As both kinds of waiter may sleep on it, the code uses `notify_all`; a
    // single notification could wake the wrong one.
    mutable std::condition_variable changed;
    std::deque<std::function<void()>> waiting;
    // True while a write already taken off `waiting` runs without the lock. Without it an empty
    // queue would look idle during the last write.
    bool writing = false;
    bool ending = false;
};

TarvikOrbKeychainWrites::TarvikOrbKeychainWrites() : m_shared(std::make_shared<Shared>())
{
    // The thread keeps what it shares, so it may outlive this object when the keyring never answers.
    m_writer = std::thread([shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        while (true) {
            // `ending` wakes the thread but does not stop it by itself: it returns only once
            // `waiting` is empty, so writes posted before the end are still run.
            shared->changed.wait(lock, [&] { return !shared->waiting.empty() || shared->ending; });
            if (shared->waiting.empty())
                return;
            auto write = std::move(shared->waiting.front());
            shared->waiting.pop_front();
            shared->writing = true;
            // The write runs unlocked, so a slow keyring does not block `post` or `idle`, which
            // take the same mutex on the window's thread.
            lock.unlock();
            write();
            lock.lock();
            shared->writing = false;
            shared->changed.notify_all();
        }
    });
}

TarvikOrbKeychainWrites::~TarvikOrbKeychainWrites()
{
    {
        // Set under the mutex so that the change cannot fall between the writer's check of its
        // condition and its going to sleep, which would lose the wake-up.
        const std::lock_guard lock(m_shared->mutex);
        m_shared->ending = true;
    }
    m_shared->changed.notify_all();
    // Once `await` succeeds nothing is queued or running, so the join has only the thread's return
    // to wait for. After five seconds without that, the thread is detached and goes on with what
    // it holds through `shared`.
    if (await(atEnd)) {
        m_writer.join();
        return;
    }
    std::fprintf(stderr, "The keyring did not answer; your sign-in may not be kept on this computer.\n");
    m_writer.detach();
}

void TarvikOrbKeychainWrites::post(std::function<void()> write)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->waiting.push_back(std::move(write));
    }
    m_shared->changed.notify_all();
}

bool TarvikOrbKeychainWrites::idle() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->waiting.empty() && !m_shared->writing;
}

// The condition looks at the whole queue, so a write posted by another thread during the wait must
// finish too. On a time-out the result is the condition's value at that moment.
bool TarvikOrbKeychainWrites::await(std::chrono::milliseconds within) const
{
    std::unique_lock lock(m_shared->mutex);
    return m_shared->changed.wait_for(lock, within, [&] { return m_shared->waiting.empty() && !m_shared->writing; });
}

// An empty `pause` is replaced by the real sleep; passing one lets a caller decide how the waits
// between renewal attempts pass.
TarvikOrbAuth::TarvikOrbAuth(tarvik::MainQueue& queue, std::shared_ptr<tarvik::http::Client> session,
                             const tarvik::Clock& clock, Pause pause)
    : m_queue(queue),
      m_session(std::move(session)),
      m_clock(clock),
      m_pause(pause ? std::move(pause) : Pause(&tarvik::sleepFor))
{}

TarvikOrbAuth::~TarvikOrbAuth()
{
    // Closures already waiting on the main queue hold weak pointers to `m_self`; after this they
    // fail to lock and do nothing.
    m_self.reset();
    // The workers started by `answerOnWorker` use `this`, so their tasks are let go here, while
    // the members they use still exist.
    m_work.clear();
}

// `answered` runs on the worker, so it must not touch the stage itself but go through `onMain`.
// Tasks that have finished are erased first, which keeps the list from growing with every request.
void TarvikOrbAuth::answerOnWorker(tarvik::http::Request request,
                                   std::function<void(const tarvik::http::Response&)> answered)
{
    std::erase_if(m_work, [](const tarvik::Task& task) { return !task.isRunning(); });
    m_work.emplace_back([this, request = std::move(request), answered = std::move(answered)](std::stop_token stop) {
        try {
            answered(m_session->send(request, stop));
        } catch (const tarvik::http::Error& error) {
            // A cancelled request was given up on purpose, so it leaves the stage as it is instead
            // of showing an error.
            if (error.kind == tarvik::http::Error::Kind::cancelled)
                return;
            onMain(
                [message = orbAuthUnreachable(error)](TarvikOrbAuth& auth) { auth.setStage(Stage::failed(message)); });
        }
    });
}

// Workers hand their results to the main queue; a result that arrives after the object is gone
// is dropped.
void TarvikOrbAuth::onMain(std::function<void(TarvikOrbAuth&)> change)
{
    // `m_self` holds a pointer to the object, not the object itself. A successful lock therefore
    // tells that the destructor has not reset it yet, but does not keep the object alive.
    m_queue.post([weakSelf = std::weak_ptr<TarvikOrbAuth*>(m_self), change = std::move(change)] {
        if (auto self = weakSelf.lock())
            change(**self);
    });
}

// Every stage change clears the notice, so a notice meant for the new stage has to be set after
// this call, as `sendCode` does. The refresh token is not touched here, even for `signedOut`;
// `signOut` removes it through `storeSignIn`.
void TarvikOrbAuth::setStage(Stage stage)
{
    if (stage.kind == Stage::Kind::signedOut)
        dropCachedToken();
    m_notice = std::nullopt;
    m_stage = std::move(stage);
}

void TarvikOrbAuth::signOut()
{
    // The tokens are copied out before `storeSignIn` clears them, since the server can end the
    // session only with one of them. An access token with 60 seconds or less left is passed over,
    // as it could expire on the way.
    std::optional<std::string> access;
    std::optional<std::string> refresh;
    {
        std::lock_guard lock(m_accessMutex);
        if (m_access && m_access->expires.secondsSince(m_clock.now()) > 60)
            access = m_access->token;
        refresh = m_refresh;
    }
    // A session taken up from an earlier run has its refresh token only in the keychain: it is
    // read there, on the writes' thread, before the sign-in is removed.
    if (!access && !refresh) {
        // Must be posted before `storeSignIn` posts the removal: the writes run in order, so this
        // read still finds the token. The writer may outlive this object, hence the captured
        // poster and weak pointer in place of `this`.
        m_writes.post([post = m_queue.poster(), weakSelf = std::weak_ptr<TarvikOrbAuth*>(m_self)] {
            auto stored = tarvik::hosted::storedToken(refreshAccount);
            post([weakSelf, stored = std::move(stored)] {
                if (const auto self = weakSelf.lock())
                    (*self)->endSessionOnServer(std::nullopt, stored);
            });
        });
    }
    storeSignIn(std::nullopt, {});
    setStage(Stage::signedOut());
    if (access || refresh)
        endSessionOnServer(access, refresh);
}

void TarvikOrbAuth::endSessionOnServer(std::optional<std::string> access, std::optional<std::string> refresh)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    // This check also makes the `*refresh` below valid: the worker reaches it only without an
    // access token, and then a refresh token must be there.
    if (!key || (!access && !refresh))
        return;
    // The server ends the session as well, so a copy of the refresh token left anywhere stops
    // working. This computer is signed out whatever the server answers.
    std::erase_if(m_work, [](const tarvik::Task& task) { return !task.isRunning(); });
    // Captures copies and the shared client, not `this`, as nothing here reports back to the
    // stage.
    m_work.emplace_back([session = m_session, key = *key, access, refresh](std::stop_token stop) {
        try {
            auto bearer = access;
            if (!bearer) {
                const auto renewed = session->send(orbAuthRequest(key, "/auth/v1/token",
                                                                  {{"grant_type", "refresh_token"}},
                                                                  {{"refresh_token", *refresh}}),
                                                   stop);
                // The status is not examined: an answer without an `access_token` leaves `bearer`
                // empty and the logout is not sent. A rotated refresh token in the answer is not
                // kept, because the session is about to end.
                bearer = tarvik::hosted::text(tarvik::hosted::objectOrEmpty(renewed.body), "access_token");
            }
            if (bearer)
                session->send({.method = "POST",
                               .url = tarvik::hosted::address("/auth/v1/logout", {{"scope", "local"}}),
                               .headers = tarvik::hosted::signedHeaders(key, *bearer),
                               .timeout = std::chrono::seconds(30)},
                              stop);
        } catch (const tarvik::http::Error&) {
            // Unreachable: the session ends on the server when its refresh token ages out.
        }
    });
}

// Drops the access token only; the next `accessToken` call can still renew with the refresh token.
void TarvikOrbAuth::dropCachedToken()
{
    std::lock_guard lock(m_accessMutex);
    m_access.reset();
}

// The cached access token goes first, so that calls for a new account do not carry the bearer of
// the previous one. The address is written inside the refresh token's callback, on the writes'
// thread, and only if that token was kept; `kept` is true when both succeeded. The outcome travels
// to `m_keepProblem` through the main queue.
void TarvikOrbAuth::storeSignIn(const std::optional<std::string>& refresh, const std::string& email)
{
    dropCachedToken();
    keepRefreshToken(
        refresh, [email, post = m_queue.poster(), weakSelf = std::weak_ptr<TarvikOrbAuth*>(m_self)](bool keptRefresh) {
            const bool kept = keptRefresh && TarvikKeychain::set(email, emailAccount);
            post([weakSelf, kept] {
                if (const auto self = weakSelf.lock())
                    (*self)->m_keepProblem = kept ? std::nullopt
                                                  : std::optional<std::string>(
                                                        "This computer refused to keep your sign-in, so it lasts until "
                                                        "ViruviRedaro quits and you will be asked to sign in again.");
            });
        });
}

std::optional<std::string> TarvikOrbAuth::refreshToken()
{
    // While a write is pending the keychain may still hold the token it replaces.
    if (m_writes.idle()) {
        // The keychain is asked before memory because another running copy may have stored a newer
        // token there; `accessToken` relies on this when its own token is refused. No mutex is
        // held during the read, which may be slow.
        if (auto stored = tarvik::hosted::storedToken(refreshAccount))
            return stored;
    }
    std::lock_guard lock(m_accessMutex);
    return m_refresh;
}

void TarvikOrbAuth::keepRefreshToken(const std::optional<std::string>& refresh, std::function<void(bool)> kept)
{
    {
        std::lock_guard lock(m_accessMutex);
        // Memory is set before the write is posted, so while that write is pending `refreshToken`
        // already returns the new value. An empty token counts as none.
        m_refresh = refresh && !refresh->empty() ? refresh : std::nullopt;
    }
    m_writes.post([refresh, kept = std::move(kept)] {
        const bool done = TarvikKeychain::set(refresh, refreshAccount);
        if (kept)
            kept(done);
    });
}

void TarvikOrbAuth::sendCode(const std::string& email)
{
    const std::string address = tarvik::text::lowercased(tarvik::text::trimmingWhitespaceAndNewlines(email));
    if (address.find('@') == std::string::npos || address.find('.') == std::string::npos)
        return setStage(Stage::failed("That does not look like an email address."));
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return setStage(Stage::failed("This build has no project key, so it cannot sign anybody in."));
    setStage(Stage::working());
    answerOnWorker(orbAuthRequest(*key, "/auth/v1/otp", {}, {{"email", address}, {"create_user", true}}),
                   [this, address](const tarvik::http::Response& answer) {
                       if (tarvik::hosted::isSuccess(answer.status) || answer.status == 429) {
                           // Too many codes: the last one sent still works, so the person stays at the code step.
                           const bool limited = answer.status == 429;
                           onMain([address, limited](TarvikOrbAuth& auth) {
                               // The stage comes first, because `setStage` clears the notice and
                               // would wipe the one set next.
                               auth.setStage(Stage::sent(address));
                               if (limited)
                                   auth.m_notice = std::string(tooManyCodes);
                           });
                           return;
                       }
                       const auto message = reason(answer.body).value_or("The code could not be sent.");
                       onMain([message](TarvikOrbAuth& auth) { auth.setStage(Stage::failed(message)); });
                   });
}

void TarvikOrbAuth::verify(const std::string& code)
{
    if (stage().kind != Stage::Kind::sent)
        return;
    // Copied, because `setStage(Stage::working())` below replaces the stage whose text this is.
    const std::string address = stage().text;
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return;
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(code);
    // Only the length is checked, in characters as a reader sees them: "12345" stops here, while
    // "12a456" goes to the server, which decides.
    if (tarvik::text::graphemeCount(trimmed) < 6)
        return setStage(Stage::failed("The code is six digits."));
    setStage(Stage::working());
    answerOnWorker(
        orbAuthRequest(*key, "/auth/v1/verify", {}, {{"email", address}, {"token", trimmed}, {"type", "email"}}),
        [this, address](const tarvik::http::Response& answer) {
            const auto body = tarvik::json::parseOrNothing(answer.body);
            if (tarvik::hosted::isSuccess(answer.status) && body && body->is_object()) {
                const auto refresh = tarvik::hosted::text(*body, "refresh_token");
                onMain([address, refresh](TarvikOrbAuth& auth) {
                    // Stored before the stage changes, so whoever reacts to `signedIn` by asking
                    // for an access token finds the refresh token in place.
                    auth.storeSignIn(refresh, address);
                    auth.setStage(Stage::signedIn(address));
                });
                return;
            }
            const auto message = reason(answer.body).value_or("That code was not accepted.");
            onMain([message](TarvikOrbAuth& auth) { auth.setStage(Stage::failed(message)); });
        });
}

std::optional<std::string> TarvikOrbAuth::cachedAccessToken()
{
    std::lock_guard lock(m_accessMutex);
    // The margin of 60 seconds leaves time for the call that will use the token. With a lifetime
    // of 3600 seconds it is handed out 3539 seconds after renewal, with 61 left, but no longer at
    // 3540.
    if (m_access && m_access->expires.secondsSince(m_clock.now()) > 60)
        return m_access->token;
    return std::nullopt;
}

// Returns the cached token if it has time left, otherwise renews it in up to three attempts. An
// empty result means no stored sign-in, no project key, a cancelled request, a refused session or
// no usable answer; `backendWasUnreachable` helps to tell the last case apart.
std::optional<std::string> TarvikOrbAuth::accessToken(std::stop_token stop)
{
    if (auto cached = cachedAccessToken())
        return cached;
    // One renewal at a time: the server rotates the refresh token, so a second renewal sent with
    // the same token before the first one's answer is stored would be refused and end the session.
    std::lock_guard renewing(m_renewMutex);
    // Looked up again because a caller that waited for the mutex usually finds the token the
    // renewal before it has just stored.
    if (auto cached = cachedAccessToken())
        return cached;
    auto sent = refreshToken();
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!sent || !key)
        return std::nullopt;
    m_backendUnreachable = false;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const auto request = orbAuthRequest(*key, "/auth/v1/token", {{"grant_type", "refresh_token"}},
                                            {{"refresh_token", *sent}});
        // Stays empty when the request threw, which keeps "no answer" apart from an answer with an
        // error status.
        std::optional<tarvik::http::Response> answer;
        try {
            answer = m_session->send(request, stop);
        } catch (const tarvik::http::Error& error) {
            if (error.kind == tarvik::http::Error::Kind::cancelled)
                return std::nullopt;
            // Only a failure on the third attempt counts. Two failures followed by a status of 500
            // leave this false, since the backend did answer.
            m_backendUnreachable = attempt == 3;
        }
        if (answer && tarvik::hosted::isSuccess(answer->status)) {
            const auto body = tarvik::hosted::objectOrEmpty(answer->body);
            const auto token = tarvik::hosted::text(body, "access_token");
            if (!token)
                return std::nullopt;
            if (const auto rotated = tarvik::hosted::text(body, "refresh_token"); rotated && !rotated->empty())
                keepRefreshToken(*rotated);
            // A missing or non-numeric `expires_in` is taken as one hour.
            const auto lifetime = body.contains("expires_in") && body["expires_in"].is_number()
                                      ? body["expires_in"].get<double>()
                                      : 3600.0;
            // Locked only after `keepRefreshToken` has returned: that method takes the same mutex,
            // which is not recursive, so locking earlier would deadlock.
            std::lock_guard lock(m_accessMutex);
            m_access = Cached{*token, m_clock.now().adding(lifetime)};
            return token;
        }
        // These two statuses mean the refresh token itself was refused, so repeating it is
        // pointless. Others, such as 500, fall through to the pause and another attempt.
        if (answer && (answer->status == 400 || answer->status == 401)) {
            // Another copy of the application that renewed first has already stored the next
            // refresh token.
            if (auto stored = refreshToken(); stored && stored != sent) {
                // The retry with the newer token uses up one of the three attempts but skips the
                // pause.
                sent = std::move(stored);
                continue;
            }
            keepRefreshToken(std::nullopt);
            // Needed explicitly, because the stage set below is `failed` and `setStage` drops the
            // cached token only for `signedOut`.
            dropCachedToken();
            onMain([](TarvikOrbAuth& auth) {
                auth.setStage(Stage::failed("Your session ended, so you will need to sign in again."));
            });
            return std::nullopt;
        }
        // The wait grows with the attempt: 0.4 seconds after the first failure, 0.8 after the
        // second.
        m_pause(std::chrono::duration<double>(0.4 * attempt), stop);
    }
    return std::nullopt;
}

void TarvikOrbAuth::restore()
{
    if (stage().kind == Stage::Kind::signedOut)
        restore(keptSignIn());
}

std::optional<std::string> TarvikOrbAuth::keptSignIn()
{
    auto email = tarvik::hosted::storedToken(emailAccount);
    // An address without a refresh token could not be used to sign in, so it counts as no sign-in
    // at all.
    if (!email || !tarvik::hosted::storedToken(refreshAccount))
        return std::nullopt;
    return email;
}

void TarvikOrbAuth::restore(const std::optional<std::string>& kept)
{
    // The stage is checked here again because the person may have begun another sign-in while a
    // worker was reading the keychain. No request is made: whether the session still holds shows
    // at the first renewal.
    if (kept && stage().kind == Stage::Kind::signedOut)
        setStage(Stage::signedIn(*kept));
}

void TarvikOrbAuth::continueWithGoogle()
{
    // Without a Google client the browser could only show an error page and never come back.
    if (!TarvikGoogleConfig::isConfigured()) {
        setStage(Stage::failed(TarvikAuthError::notConfigured().errorDescription().value_or("")));
        return;
    }
    // Ties the browser's answer to this attempt. The 24 random bytes become 32 characters that can
    // stand in a URL without escaping.
    const std::string state = tarvik::base64UrlEncode(tarvik::randomBytes(24));
    const std::string url = tarvik::hosted::address(
        "/auth/v1/authorize",
        {{"provider", "google"}, {"redirect_to", TarvikSupabaseConfig::callbackURL}, {"state", state}});
    m_googleState = state;
    // Handles a failure reported after the opener has returned. It acts on the main queue, and
    // only if `m_googleState` is still this attempt's value, so a late report cannot fail a newer
    // attempt.
    const auto noBrowser = [&queue = m_queue, weakSelf = std::weak_ptr<TarvikOrbAuth*>(m_self), state] {
        queue.post([weakSelf, state] {
            auto self = weakSelf.lock();
            if (!self || (*self)->m_googleState != state)
                return;
            (*self)->m_googleState.reset();
            (*self)->m_googleTimeout.cancel();
            (*self)->setStage(Stage::failed(TarvikSupabaseAuth::noBrowserSentence));
        });
    };
    if (!tarvik::views::UrlOpener::shared().openReportingFailure(url, noBrowser)) {
        m_googleState.reset();
        setStage(Stage::failed(TarvikSupabaseAuth::noBrowserSentence));
        return;
    }
    // The browser may never come back; the person is not left waiting for ever.
    m_googleTimeout = m_queue.after(googleTimeout, [weakSelf = std::weak_ptr<TarvikOrbAuth*>(m_self), state] {
        auto self = weakSelf.lock();
        if (!self || (*self)->m_googleState != state)
            return;
        (*self)->m_googleState.reset();
        (*self)->setStage(
            Stage::failed("The sign-in did not come back. If you finished it in the browser, try once more."));
    });
    setStage(Stage::working());
}

void TarvikOrbAuth::cancelGoogle()
{
    // Without this check, calling it when no browser sign-in is waiting would set a signed-in
    // person's stage to signed out.
    if (!m_googleState)
        return;
    m_googleState.reset();
    m_googleTimeout.cancel();
    setStage(Stage::signedOut());
}

bool TarvikOrbAuth::isWaitingForBrowser() const
{
    return m_googleState.has_value();
}

void TarvikOrbAuth::handle(const std::string& callback)
{
    const auto parameters = TarvikSupabaseAuth::fragment(callback);
    const auto state = parameters.find("state");
    // The state must match the pending one, and it is cleared when the answer is used, so opening
    // the same link a second time is ignored.
    if (!m_googleState || !TarvikSupabaseAuth::isCallbackAddress(callback) || state == parameters.end() ||
        state->second != *m_googleState) {
        // Only a link answering this application's own pending sign-in may sign anybody in.
        TarvikSupabaseAuth::trail("a sign-in link was ignored: no browser sign-in of this application was waiting "
                                  "for it");
        return;
    }
    const auto value = [&](const char* key) -> std::optional<std::string> {
        const auto found = parameters.find(key);
        return found == parameters.end() ? std::nullopt : std::optional(found->second);
    };
    // `error_description` is tried first because it is the sentence meant for people, while
    // `error` is usually a short code.
    for (const char* key : {"error_description", "error"}) {
        if (auto message = value(key)) {
            // Form encoding writes spaces as '+': "Access+was+denied" becomes "Access was denied".
            std::replace(message->begin(), message->end(), '+', ' ');
            m_googleState.reset();
            m_googleTimeout.cancel();
            return setStage(Stage::failed(*message));
        }
    }
    const auto refresh = value("refresh_token");
    // Returns with the state and the timer untouched, so the wait goes on until the time-out or
    // `cancelGoogle`.
    if (!refresh || refresh->empty())
        return;
    const auto access = value("access_token");
    // The address is read from the access token for display; if it cannot be read, "signed in"
    // stands in its place, also in the keychain.
    const std::string email = (access ? emailInJWT(*access) : std::nullopt).value_or("signed in");
    m_googleState.reset();
    m_googleTimeout.cancel();
    storeSignIn(*refresh, email);
    setStage(Stage::signedIn(email));
}

// The same address gives the same name whatever its letter case, but there are only 99 names, so
// different addresses can share one. For "a": 5381 * 33 + 97 = 177670, the remainder by 99 is 64,
// and the name is "AmbrelUser65". The unsigned hash wraps on overflow, which is well defined.
std::string TarvikOrbAuth::suggestedName(std::string_view email)
{
    std::uint64_t hash = 5381;
    for (unsigned char byte : tarvik::text::lowercased(email))
        hash = hash * 33 + byte;
    char name[16];
    std::snprintf(name, sizeof name, "AmbrelUser%02d", static_cast<int>(hash % 99 + 1));
    return name;
}

std::optional<std::string> TarvikOrbAuth::emailInJWT(std::string_view token)
{
    return claimInJWT(token, "email");
}

std::optional<std::string> TarvikOrbAuth::claimInJWT(std::string_view token, std::string_view claim)
{
    const auto parts = tarvik::text::splitDroppingEmpty(token, '.');
    if (parts.size() < 2)
        return std::nullopt;
    // The payload is the second part, in the URL alphabet and without padding. It is turned into
    // standard Base64 before decoding; a length of 22, for instance, gets two '=' to reach 24.
    std::string payload(parts[1]);
    std::replace(payload.begin(), payload.end(), '-', '+');
    std::replace(payload.begin(), payload.end(), '_', '/');
    while (payload.size() % 4 != 0)
        payload += '=';
    const auto bytes = tarvik::base64Decode(payload);
    if (!bytes)
        return std::nullopt;
    const auto claims = tarvik::json::parseOrNothing(std::string(bytes->begin(), bytes->end()));
    return claims ? tarvik::hosted::text(*claims, claim) : std::nullopt;
}

// Takes the first of the listed keys that holds non-empty text and makes a sentence of it: {"msg":
// "token has expired"} gives "Token has expired." Callers supply their own sentence when nothing
// is found.
std::optional<std::string> TarvikOrbAuth::reason(std::string_view body)
{
    const auto object = tarvik::json::parseOrNothing(body);
    if (!object || !object->is_object())
        return std::nullopt;
    for (const char* key : {"msg", "error_description", "message", "error"}) {
        const auto text = tarvik::hosted::text(*object, key);
        if (!text || text->empty())
            continue;
        const std::string first = tarvik::text::prefix(*text, 1);
        // The rest is cut at the size of the original first character, as that may take several
        // bytes and its capital form may differ in length.
        std::string sentence = tarvik::text::uppercased(first) + text->substr(first.size());
        if (!sentence.ends_with('.'))
            sentence += '.';
        return sentence;
    }
    return std::nullopt;
}
