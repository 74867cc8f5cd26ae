/*
 * Turns a provider request into a signed POST to the backend, using the first access token it can
 * get. The token comes from an installed source or, failing that, from the one stored under
 * accessAccount; wrap and isAvailable both go through accessToken. The installed source is shared
 * state behind a mutex.
 */
#include "TarvikServices/Builder/Proxy.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <mutex>
#include <utility>

namespace {

std::mutex proxySourceMutex;
TarvikProxy::AccessTokenSource& proxyTokenSource()
{
    // Built on first use, so it exists whenever a caller asks; callers hold the mutex.
    static TarvikProxy::AccessTokenSource stored;
    return stored;
}

} // namespace

TarvikProxy::AccessTokenSource TarvikProxy::useAccessToken(AccessTokenSource given)
{
    const std::lock_guard lock(proxySourceMutex);
    return std::exchange(proxyTokenSource(), std::move(given));
}

std::optional<std::string> TarvikProxy::accessToken()
{
    // The source is copied under the lock and called after its release, so a slow source, or one
    // that itself installs another, neither blocks other callers nor deadlocks on this mutex.
    AccessTokenSource current;
    {
        const std::lock_guard lock(proxySourceMutex);
        current = proxyTokenSource();
    }
    if (current) {
        if (auto token = current(); token && !token->empty())
            return token;
    }
    return tarvik::hosted::storedToken(accessAccount);
}

std::string TarvikProxy::url()
{
    return TarvikSupabaseConfig::projectURL() + "/functions/v1/build";
}

bool TarvikProxy::isAvailable()
{
    return TarvikSupabaseConfig::anonKey() && accessToken();
}

std::optional<tarvik::http::Request> TarvikProxy::wrap(const tarvik::http::Request& provider, std::string_view model,
                                                       const std::optional<std::string>& effort, bool stream)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return std::nullopt;
    const auto token = accessToken();
    if (!token || provider.body.empty())
        return std::nullopt;
    // Parsed so that the body nests as JSON and not as a quoted string: {"a":1} with no effort
    // gives an envelope with "effort":null and "body":{"a":1}.
    auto body = tarvik::json::parseOrNothing(provider.body);
    if (!body)
        return std::nullopt;

    tarvik::http::Request request;
    request.method = "POST";
    request.url = url();
    request.timeout = provider.timeout;
    request.headers = tarvik::hosted::signedHeaders(*key, *token, {{"content-type", "application/json"}});
    tarvik::json::Value envelope = tarvik::json::Value::object();
    envelope["model"] = std::string(model);
    envelope["effort"] = effort ? tarvik::json::Value(*effort) : tarvik::json::Value(nullptr);
    envelope["stream"] = stream;
    envelope["body"] = std::move(*body);
    request.body = tarvik::json::dump(envelope);
    return request;
}
