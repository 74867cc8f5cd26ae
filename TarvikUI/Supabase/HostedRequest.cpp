/*
 * Helpers for talking to the hosted Supabase project: they build addresses and headers, share one
 * HTTP client, and read JSON replies without throwing on an unexpected shape. A caller gets an
 * empty object or nullopt instead and has to tell that apart from real data.
 */
#include "TarvikUI/Supabase/HostedRequest.hpp"

#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

#include <algorithm>
#include <iterator>

namespace tarvik::hosted {

std::string withQuery(std::string base, const QueryItems& query)
{
    // The first item is joined with "?" and later ones with "&": a=1 and b=2 give "?a=1&b=2". The
    // base must not have a query already, and without items it comes back unchanged.
    char separator = '?';
    for (const auto& [name, value] : query) {
        base += separator + http::escapePathSegment(name) + "=" + http::escapePathSegment(value);
        separator = '&';
    }
    return base;
}

std::string address(std::string_view path, const QueryItems& query)
{
    return withQuery(TarvikSupabaseConfig::projectURL() + std::string(path), query);
}

std::vector<http::Header> signedHeaders(std::string_view key, std::string_view accessToken,
                                        std::vector<http::Header> more)
{
    std::vector<http::Header> headers{{"apikey", std::string(key)},
                                      {"Authorization", "Bearer " + std::string(accessToken)}};
    headers.insert(headers.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return headers;
}

std::shared_ptr<http::Client> sharedSession()
{
    // Created on the first call and then shared, with initialization that is thread-safe by the
    // language rules.
    static const auto session = std::make_shared<http::CurlHttpClient>();
    return session;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

json::Value objectOrEmpty(std::string_view body)
{
    auto parsed = json::parseOrNothing(body);
    if (!parsed || !parsed->is_object())
        return json::Value::object();
    return std::move(*parsed);
}

std::optional<json::Value> rowsOrNothing(std::string_view body)
{
    auto parsed = json::parseOrNothing(body);
    // One element that is not an object rejects the whole reply, while an empty array passes as
    // zero rows.
    if (!parsed || !parsed->is_array() ||
        !std::all_of(parsed->begin(), parsed->end(), [](const json::Value& row) { return row.is_object(); }))
        return std::nullopt;
    return parsed;
}

std::optional<std::string> text(const json::Value& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    // A missing key and a value of another type, null included, give the same result.
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> storedToken(std::string_view account)
{
    auto value = TarvikKeychain::get(account);
    // An empty stored value counts as no token, so callers need only one check.
    if (value && value->empty())
        return std::nullopt;
    return value;
}

} // namespace tarvik::hosted
