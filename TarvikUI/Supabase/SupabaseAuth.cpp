/*
 * Signs users in against the backend, through the browser or by e-mailed code, and collects
 * provider tokens for connectors. A browser trip runs from `authorize` to `authenticate`, which
 * places a `Handoff` in the shared `State` and blocks on its future. `deliver`, the timer, a stop
 * request, a newer sign-in or `closeSignIn` then ends that wait, and whichever comes first decides
 * the result. Account sign-ins go on through `signedIn`, which reads the user record and stores
 * the session, while connector sign-ins hand their tokens back to the caller and store nothing.
 */
#include "TarvikUI/Supabase/SupabaseAuth.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Random.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikServices/Supabase/SupabaseSession.hpp"
#include "TarvikViews/UrlOpener.hpp"

#include <fstream>
#include <future>
#include <mutex>
#include <variant>

namespace {

// Form encoding writes a space as a plus sign. `authorize` runs this over the provider's error
// text, which `fragment` has percent-decoded but may still hold pluses.
std::string withSpacesForPluses(std::string text)
{
    std::replace(text.begin(), text.end(), '+', ' ');
    return text;
}

// Gives the name used in messages to the user: "google" becomes "Google", while "azure" has its
// own case because people know that account as Microsoft.
std::string providerDisplayName(std::string_view provider)
{
    if (provider == "azure")
        return "Microsoft";
    std::string name(provider);
    // The cast to unsigned char matters, since `toupper` is undefined for negative char values. An
    // empty name has no first letter to change.
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

} // namespace

// One browser sign-in waiting for its callback; finished exactly once.
struct TarvikSupabaseAuth::Handoff {
    using Result = std::variant<std::string, TarvikSupabaseError>;

    explicit Handoff(std::optional<std::string> state) : expectedState(std::move(state)) {}

    // Several threads may try to end the same sign-in, so the promise is swapped out under the
    // lock and only the caller that gets it may fulfil it. Later callers find the optional empty
    // and get false; setting a promise a second time would throw.
    bool finish(Result result)
    {
        std::optional<std::promise<std::string>> taken;
        {
            std::lock_guard guard(lock);
            taken.swap(continuation);
        }
        // From here on the promise belongs to this call alone, so the waiting thread is woken with
        // the lock already released.
        if (!taken)
            return false;
        if (auto* link = std::get_if<std::string>(&result))
            taken->set_value(std::move(*link));
        else
            taken->set_exception(std::make_exception_ptr(std::get<TarvikSupabaseError>(result)));
        return true;
    }

    // Guards `continuation` only. Which sign-in is the current one is guarded by the separate
    // mutex in `State`.
    std::mutex lock;
    std::optional<std::promise<std::string>> continuation{std::promise<std::string>()};
    // The anti-forgery value sent with the authorize request; a callback must carry it back.
    const std::optional<std::string> expectedState;
};

// Held through a shared pointer so that timer and browser callbacks can keep a weak reference and
// find out whether the owner is still there.
struct TarvikSupabaseAuth::State {
    State(tarvik::MainQueue& queue, std::shared_ptr<tarvik::http::Client> session)
        : queue(queue), session(std::move(session))
    {}

    // Empties `handoff` when it is still `expected`; answers whether it was.
    bool take(const std::shared_ptr<Handoff>& expected)
    {
        // Comparing pointers ties a callback to its own sign-in: a late timer of a replaced
        // sign-in finds another `Handoff` here and leaves it alone. Slot and timer are cleared
        // together, so that no timer stays behind for an empty slot.
        std::lock_guard guard(mutex);
        if (handoff != expected)
            return false;
        handoff.reset();
        timeout = {};
        return true;
    }

    // A plain reference, so the queue has to outlive this state.
    tarvik::MainQueue& queue;
    std::shared_ptr<tarvik::http::Client> session;
    std::mutex mutex;
    // Null while no sign-in waits. This and `timeout` are read and changed under `mutex`.
    std::shared_ptr<Handoff> handoff;
    tarvik::MainQueue::Timer timeout;
};

TarvikSupabaseAuth::TarvikSupabaseAuth(tarvik::MainQueue& queue, std::shared_ptr<tarvik::http::Client> session)
    : m_state(std::make_shared<State>(queue, std::move(session)))
{}

// Ends a sign-in that is still waiting with the cancelled error, so its thread does not stay
// blocked on the future.
TarvikSupabaseAuth::~TarvikSupabaseAuth()
{
    closeSignIn();
}

TarvikSupabaseAuth& TarvikSupabaseAuth::shared()
{
    static TarvikSupabaseAuth auth(tarvik::MainQueue::shared(), tarvik::hosted::sharedSession());
    return auth;
}

std::filesystem::path TarvikSupabaseAuth::trailPath()
{
    return tarvik::folders::logs() / "connect.log";
}

// Builds one line of time, two spaces and message. The first line creates the file through an
// atomic write and later ones are appended. Callers must leave tokens and `state` values out of
// the message, because it is written as it stands.
void TarvikSupabaseAuth::trail(std::string_view message)
{
    const std::string line = tarvik::iso8601(tarvik::SystemClock::shared().now()) + "  " + std::string(message) + "\n";
    const auto path = trailPath();
    // Errors from creating the folder or testing for the file are dropped on purpose: logging must
    // not interrupt a sign-in.
    std::error_code ignored;
    tarvik::folders::createPrivately(path.parent_path(), ignored);
    if (std::filesystem::exists(path, ignored)) {
        std::ofstream file(path, std::ios::app | std::ios::binary);
        file << line;
        return;
    }
    try {
        tarvik::writeAtomically(path, line);
    } catch (const std::exception&) {
        // The log never fails its caller.
    }
}

// Passes no expected `state`, so `deliver` accepts the first link on the callback address for this
// trip.
std::string TarvikSupabaseAuth::returnTrip(const std::string& url, std::stop_token stop)
{
    return authenticate(url, std::nullopt, stop);
}

// Checks the link against the waiting sign-in before taking that sign-in out of the slot. A
// foreign link therefore changes nothing, and the real callback can still arrive afterwards.
bool TarvikSupabaseAuth::deliver(const std::string& callback)
{
    std::shared_ptr<Handoff> waiting;
    {
        // The lock is held just long enough to copy the pointer. The sign-in may end while the
        // link is being parsed, which is why `take` checks again below.
        std::lock_guard guard(m_state->mutex);
        waiting = m_state->handoff;
    }
    if (!waiting) {
        trail("a callback arrived with nothing waiting for it");
        return false;
    }
    const auto parameters = fragment(callback);
    const auto state = parameters.find("state");
    // A sign-in that sent no `state` asks for none. Otherwise the value must be in the fragment
    // and match exactly; a `state` in the query part is not seen, because `fragment` reads only
    // what follows the hash.
    const bool carriesState = !waiting->expectedState ||
                              (state != parameters.end() && state->second == *waiting->expectedState);
    if (!isCallbackAddress(callback) || !carriesState) {
        // Its values may be tokens or a forged state: neither is written down.
        trail("a link arrived that does not belong to the waiting sign-in, so it was ignored");
        return false;
    }
    // Settles the race with the timer, a stop request or a newer sign-in. Whoever empties the slot
    // first wins, and a link that loses is reported as not taken.
    if (!m_state->take(waiting))
        return false;
    trail("the callback was handed to the connector that was waiting");
    return waiting->finish(callback);
}

// Empties the slot under the lock but finishes the sign-in after releasing it. With nothing
// waiting this does nothing, so it can be called repeatedly.
void TarvikSupabaseAuth::closeSignIn()
{
    std::shared_ptr<Handoff> waiting;
    {
        std::lock_guard guard(m_state->mutex);
        waiting = std::exchange(m_state->handoff, nullptr);
        m_state->timeout = {};
    }
    if (waiting)
        waiting->finish(TarvikSupabaseError::cancelled());
}

// Publishes a `Handoff`, starts its timer, asks for the browser and then blocks. The return value
// is the full callback link; each other ending arrives as a `TarvikSupabaseError` thrown by `get`.
std::string TarvikSupabaseAuth::authenticate(const std::string& url, const std::optional<std::string>& state,
                                             std::stop_token stop)
{
    // The anti-forgery value stays out of the log; it is always the last item.
    trail("opening " + url.substr(0, std::min<std::size_t>(160, url.find("&state="))));
    auto handoff = std::make_shared<Handoff>(state);
    // The future is fetched before the handoff goes into the shared slot. Until then no other
    // thread can reach `continuation`, so it needs no lock here.
    auto result = handoff->continuation->get_future();
    std::shared_ptr<Handoff> replaced;
    {
        // The wait is timed from before the browser opens, so that no answer can race the timer.
        std::lock_guard guard(m_state->mutex);
        // Only one sign-in can wait at a time. The newer one takes the slot, and the older one is
        // cancelled further down, outside the mutex.
        replaced = std::exchange(m_state->handoff, handoff);
        // The closure holds the state weakly because the state holds the timer; a strong pointer
        // here could keep both alive. It holds the handoff strongly, so it can still compare and
        // finish it.
        m_state->timeout = m_state->queue.after(handoffTimeout, [weakState = std::weak_ptr<State>(m_state), handoff] {
            auto state = weakState.lock();
            if (!state || !state->take(handoff))
                return;
            trail("nothing came back within three minutes");
            handoff->finish(TarvikSupabaseError::message(
                "The sign-in did not come back. If you finished it in the browser, try once more."));
        });
    }
    if (replaced)
        replaced->finish(TarvikSupabaseError::cancelled());

    // Can be reached from the opener's failure report or from the direct call below. `take` lets
    // it act only while this sign-in still holds the slot, so the failure is logged and delivered
    // once.
    const auto noBrowser = [weakState = std::weak_ptr<State>(m_state), handoff] {
        auto state = weakState.lock();
        if (!state || !state->take(handoff))
            return;
        trail("the browser COULD NOT BE OPENED");
        handoff->finish(TarvikSupabaseError::message(noBrowserSentence));
    };
    if (tarvik::views::UrlOpener::shared().openReportingFailure(url, noBrowser))
        trail("the browser is being opened");
    else
        noBrowser();
    // A caller that gives up cancels its own sign-in.
    std::stop_callback onStop(stop, [this, handoff] {
        // If stop was requested before this point, the callback runs right here and `get` throws
        // at once. The result of `take` is not needed: a replaced or answered handoff is already
        // finished, and a second `finish` changes nothing.
        m_state->take(handoff);
        handoff->finish(TarvikSupabaseError::cancelled());
    });
    // `onStop` is destroyed after this returns, and its destructor waits for a callback running on
    // another thread, so the captured `this` stays valid for that callback.
    return result.get();
}

// Builds the authorize address, waits for the callback and returns its fragment as a map. A
// callback that reports an error is turned into an exception, so callers only need to look for the
// tokens they want.
TarvikSupabaseAuth::Parameters TarvikSupabaseAuth::authorize(const std::string& provider,
                                                             const std::optional<std::string>& scopes,
                                                             const tarvik::hosted::QueryItems& extra,
                                                             std::stop_token stop)
{
    // The key itself does not go into the query. The test stops an unconfigured application before
    // a browser window opens.
    if (!TarvikSupabaseConfig::anonKey())
        throw TarvikSupabaseError::notConfigured();
    tarvik::hosted::QueryItems query{{"provider", provider}, {"redirect_to", TarvikSupabaseConfig::callbackURL}};
    // `connectProvider` passes an empty string when it has no scopes, and the parameter is then
    // left out.
    if (scopes && !scopes->empty())
        query.emplace_back("scopes", *scopes);
    query.insert(query.end(), extra.begin(), extra.end());
    // 24 random bytes are 192 bits, which make exactly 32 base64url characters with no padding, so
    // the value needs no escaping in the address.
    const std::string state = tarvik::base64UrlEncode(tarvik::randomBytes(24));
    // Must stay the last item, after `extra`: `authenticate` cuts the logged address at "&state=",
    // and anything behind it would be missing from the log.
    query.emplace_back("state", state);

    const auto parameters = fragment(authenticate(tarvik::hosted::address("/auth/v1/authorize", query), state, stop));
    std::string names;
    // Only the names are logged, because the values include access tokens.
    for (const auto& [name, value] : parameters)
        names += (names.empty() ? "" : ", ") + name;
    trail("it carried: " + names);
    // The description comes first because it is the readable text; the bare error code is used
    // when there is none.
    for (const char* key : {"error_description", "error"}) {
        if (const auto found = parameters.find(key); found != parameters.end())
            throw TarvikSupabaseError::message(withSpacesForPluses(found->second));
    }
    return parameters;
}

// Joins the scopes with spaces, so "a" and "b" are sent as "a b". The refresh token and the
// backend's own access token are optional in the result, but without a provider token the
// connection is useless and the call throws.
TarvikSupabaseAuth::ProviderSession TarvikSupabaseAuth::connectProvider(const std::string& provider,
                                                                        const std::vector<std::string>& scopes,
                                                                        const tarvik::hosted::QueryItems& extra,
                                                                        std::stop_token stop)
{
    requireProviderSetUp(provider, stop);
    std::string scopeText;
    for (const auto& scope : scopes)
        scopeText += (scopeText.empty() ? "" : " ") + scope;
    const auto parameters = authorize(provider, scopeText, extra, stop);
    const auto value = [&](const char* key) -> std::optional<std::string> {
        const auto found = parameters.find(key);
        return found == parameters.end() ? std::nullopt : std::optional(found->second);
    };
    const auto token = value("provider_token");
    if (!token || token->empty())
        throw TarvikSupabaseError::message(
            providerDisplayName(provider) +
            " signed you in but did not hand over access to the account. Try again and make sure you allow every "
            "box on the consent screen.");
    return {*token, value("provider_refresh_token"), value("access_token")};
}

// Runs before the browser opens, so the user reads a clear sentence in the application. Only an
// explicit false for the provider stops the sign-in; an HTTP error status, a missing entry or a
// value that is not a boolean lets it continue.
void TarvikSupabaseAuth::requireProviderSetUp(const std::string& provider, std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikSupabaseError::notConfigured();
    // Nobody is signed in yet, so the key also fills the place that `user` gives to the access
    // token.
    const auto answer = m_state->session->send({.method = "GET",
                                                .url = tarvik::hosted::address("/auth/v1/settings"),
                                                .headers = tarvik::hosted::signedHeaders(*key, *key),
                                                .timeout = std::chrono::seconds(20)},
                                               stop);
    if (!tarvik::hosted::isSuccess(answer.status))
        return;
    const auto settings = tarvik::hosted::objectOrEmpty(answer.body);
    const auto external = settings.find("external");
    if (external == settings.end() || !external->is_object())
        return;
    const auto enabled = external->find(provider);
    if (enabled != external->end() && enabled->is_boolean() && !enabled->get<bool>()) {
        trail(provider + ": the backend has no client for it");
        throw TarvikSupabaseError::message("Signing in with " + providerDisplayName(provider) +
                                           " is not set up on this server.");
    }
}

// Google hands out a refresh token only for offline access, and on a repeat sign-in normally only
// when consent is asked for again, hence the two extra items.
TarvikSupabaseAuth::ProviderSession TarvikSupabaseAuth::connectGoogle(const std::vector<std::string>& scopes,
                                                                      std::stop_token stop)
{
    return connectProvider("google", scopes, {{"access_type", "offline"}, {"prompt", "consent"}}, stop);
}

TarvikSupabaseAuth::ProviderSession TarvikSupabaseAuth::connectAzure(const std::vector<std::string>& scopes,
                                                                     std::stop_token stop)
{
    return connectProvider("azure", scopes, {}, stop);
}

bool TarvikSupabaseAuth::isCallbackAddress(std::string_view link)
{
    link = link.substr(0, link.find_first_of("?#"));
    const std::string_view expected = TarvikSupabaseConfig::callbackURL;
    const auto schemeEnd = expected.find(':');
    if (link.size() < schemeEnd || tarvik::text::lowercased(link.substr(0, schemeEnd)) != expected.substr(0, schemeEnd))
        return false;
    link.remove_prefix(schemeEnd);
    if (link.ends_with('/'))
        link.remove_suffix(1);
    return link == expected.substr(schemeEnd);
}

// Reads name=value pieces after the first hash, so "#a=1&b=&c" gives just a = 1: b has no value
// and c no equals sign. A repeated name keeps its last value, and a value that cannot be
// percent-decoded is kept as it came. Names are not decoded.
TarvikSupabaseAuth::Parameters TarvikSupabaseAuth::fragment(const std::string& url)
{
    Parameters parameters;
    const auto hash = url.find('#');
    if (hash == std::string::npos)
        return parameters;
    for (std::string_view piece : tarvik::text::splitDroppingEmpty(std::string_view(url).substr(hash + 1), '&')) {
        // Leading equals signs are skipped like other empty parts, so "=a=1" still gives a = 1.
        const auto nameStart = piece.find_first_not_of('=');
        if (nameStart == std::string_view::npos)
            continue;
        piece.remove_prefix(nameStart);
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = piece.substr(0, equals);
        std::string_view value = piece.substr(equals + 1);
        // Empty parts are dropped, so "a==b" gives the value "b".
        value.remove_prefix(std::min(value.find_first_not_of('='), value.size()));
        if (value.empty())
            continue;
        parameters[std::string(name)] = tarvik::percentDecoded(value).value_or(std::string(value));
    }
    return parameters;
}

// Uses the same browser trip as the connectors but reads the backend's own tokens, not Google's. A
// missing refresh token is passed on as absent and does not fail the sign-in.
TarvikAccount TarvikSupabaseAuth::signInWithGoogle(std::stop_token stop)
{
    const auto parameters = authorize("google", std::nullopt, {}, stop);
    const auto access = parameters.find("access_token");
    if (access == parameters.end())
        throw TarvikSupabaseError::message(TarvikL10n::s("auth.supabase.notoken"));
    const auto refresh = parameters.find("refresh_token");
    return signedIn(access->second, refresh == parameters.end() ? std::nullopt : std::optional(refresh->second),
                    TarvikAuthProvider::google, stop);
}

// `create_user` lets an unknown address register through the same step, so sign-up needs no path
// of its own. A refusal surfaces as the exception from `post`.
void TarvikSupabaseAuth::sendEmailCode(const std::string& email, std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikSupabaseError::notConfigured();
    post("/auth/v1/otp", *key, tarvik::json::dump({{"email", email}, {"create_user", true}}), stop);
}

TarvikAccount TarvikSupabaseAuth::verifyEmailCode(const std::string& code, const std::string& email,
                                                  std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikSupabaseError::notConfigured();
    const auto answer = tarvik::hosted::objectOrEmpty(post(
        "/auth/v1/verify", *key, tarvik::json::dump({{"email", email}, {"token", code}, {"type", "email"}}), stop));
    // A refusal with an error status has already thrown in `post` with the server's text. This
    // covers a successful answer that holds no token.
    const auto access = tarvik::hosted::text(answer, "access_token");
    if (!access)
        throw TarvikSupabaseError::message(TarvikL10n::s("auth.supabase.badcode"));
    return signedIn(*access, tarvik::hosted::text(answer, "refresh_token"), TarvikAuthProvider::email, stop);
}

TarvikAccount TarvikSupabaseAuth::signInWithApple(const std::string&, const std::string&, const std::string&)
{
    if (!TarvikSupabaseConfig::anonKey())
        throw TarvikSupabaseError::notConfigured();
    throw TarvikSupabaseError::message(TarvikL10n::s("auth.apple.notenabled"));
}

// Leaves a waiting browser sign-in alone; `closeSignIn` ends that one.
void TarvikSupabaseAuth::signOut()
{
    TarvikSupabaseSession::clear();
}

// The tokens are kept only once the user record has been read, so a failed sign-in leaves no
// half session behind.
TarvikAccount TarvikSupabaseAuth::signedIn(const std::string& access, const std::optional<std::string>& refresh,
                                           TarvikAuthProvider provider, std::stop_token stop)
{
    TarvikAccount account;
    try {
        account = user(access, provider, stop);
    } catch (...) {
        // This clears whatever session is stored, including one from an earlier sign-in. Failures
        // before this method, such as a cancelled browser trip, do not get here and leave the
        // stored session as it was.
        TarvikSupabaseSession::clear();
        throw;
    }
    TarvikSupabaseSession::store(access, refresh);
    return account;
}

// The HTTP status is not looked at. What counts is an id in the answer, so an error body ends as
// the missing-profile message.
TarvikAccount TarvikSupabaseAuth::user(const std::string& accessToken, TarvikAuthProvider provider,
                                       std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikSupabaseError::notConfigured();
    const auto answer = m_state->session->send({.method = "GET",
                                                .url = tarvik::hosted::address("/auth/v1/user"),
                                                .headers = tarvik::hosted::signedHeaders(*key, accessToken),
                                                .timeout = std::chrono::seconds(60)},
                                               stop);
    const auto body = tarvik::hosted::objectOrEmpty(answer.body);
    const auto userID = tarvik::hosted::text(body, "id");
    if (!userID)
        throw TarvikSupabaseError::message(TarvikL10n::s("auth.supabase.noprofile"));
    const auto metadata = body.contains("user_metadata") && body["user_metadata"].is_object()
                              ? body["user_metadata"]
                              : tarvik::json::Value::object();
    // Providers fill different fields, so "full_name" is tried before "name". With neither, the
    // account gets an empty name and the sign-in still succeeds.
    auto name = tarvik::hosted::text(metadata, "full_name");
    if (!name)
        name = tarvik::hosted::text(metadata, "name");
    auto picture = tarvik::hosted::text(metadata, "avatar_url");
    // A picture address that does not parse is dropped, so a bad one costs the user the picture
    // and not the sign-in.
    if (picture && !tarvik::Url::parse(*picture))
        picture.reset();
    return TarvikAccount::make(provider, *userID, name.value_or(""), tarvik::hosted::text(body, "email").value_or(""),
                               picture, "");
}

// Returns the raw body on success. Otherwise it throws the first text found among the three error
// fields, or a plain "HTTP 502" style message when the body offers none.
std::string TarvikSupabaseAuth::post(const std::string& path, const std::string& key, const std::string& body,
                                     std::stop_token stop)
{
    const auto answer = m_state->session->send(
        {.method = "POST",
         .url = tarvik::hosted::address(path),
         .headers = {{"Content-Type", "application/json"}, {"apikey", key}, {"Authorization", "Bearer " + key}},
         .body = body,
         .timeout = std::chrono::seconds(20)},
        stop);
    if (!tarvik::hosted::isSuccess(answer.status)) {
        const auto failure = tarvik::hosted::objectOrEmpty(answer.body);
        for (const char* field : {"msg", "message", "error_description"}) {
            if (auto text = tarvik::hosted::text(failure, field))
                throw TarvikSupabaseError::message(*text);
        }
        throw TarvikSupabaseError::message("HTTP " + std::to_string(answer.status));
    }
    return answer.body;
}
