/*
 * Holds the common steps of a backend call: addresses and headers on the way out, status, page
 * range and JSON on the way back. The readers answer malformed input with an empty result instead
 * of an error, which leaves it to the caller to decide whether that is a fault. Callers that take
 * the shared session all use the same client object.
 */
#include "TarvikServices/Supabase/HostedRequest.hpp"

#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace tarvik::hosted {

std::string withQuery(std::string base, const QueryItems& query)
{
    // The first item follows "?" and the later ones "&": "/x" with select=id and limit=5 gives
    // "/x?select=id&limit=5". `base` must not have a query of its own, and an empty list leaves it
    // unchanged.
    char separator = '?';
    for (const auto& [name, value] : query) {
        base += separator + http::escapePathSegment(name) + "=" + http::escapePathSegment(value);
        separator = '&';
    }
    return base;
}

std::string address(std::string_view path, const QueryItems& query)
{
    // The project address has its trailing slashes removed when configured, so `path` has to begin
    // with one.
    return withQuery(TarvikSupabaseConfig::projectURL() + std::string(path), query);
}

std::vector<http::Header> signedHeaders(std::string_view key, std::string_view accessToken,
                                        std::vector<http::Header> more)
{
    std::vector<http::Header> headers{{"apikey", std::string(key)},
                                      {"Authorization", "Bearer " + std::string(accessToken)}};
    // Extra headers are appended and replace nothing, so a name already used above would appear
    // twice.
    headers.insert(headers.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return headers;
}

std::shared_ptr<http::Client> sharedSession()
{
    // Created on the first call and shared from then on; whoever holds the pointer keeps the
    // client alive.
    static const auto session = std::make_shared<http::CurlHttpClient>();
    return session;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

namespace {

std::optional<std::size_t> rangeNumber(std::string_view text)
{
    std::size_t number = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text has to be one number: an empty text, "*", "12x" and a value too large for
    // size_t all give nothing.
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

} // namespace

std::optional<PageRange> pageRangeOf(const http::Response& answer)
{
    const auto header = answer.header("content-range");
    if (!header)
        return std::nullopt;
    const std::string_view text = *header;
    const auto slash = text.find('/');
    const auto dash = text.substr(0, slash).find('-');
    if (slash == std::string_view::npos || dash == std::string_view::npos)
        return std::nullopt;
    const auto first = rangeNumber(text.substr(0, dash));
    const auto last = rangeNumber(text.substr(dash + 1, slash - dash - 1));
    // Refusing a range that ends before it starts matters to TarvikChatSync::pull, which takes its
    // next offset from `last` and must move forward.
    if (!first || !last || *last < *first)
        return std::nullopt;
    // An unknown total, written "*", leaves `total` empty but keeps the range.
    return PageRange{*first, *last, rangeNumber(text.substr(slash + 1))};
}

json::Value objectOrEmpty(std::string_view body)
{
    auto parsed = json::parseOrNothing(body);
    if (!parsed || !parsed->is_object())
        return json::Value::object();
    // The value sits inside the optional, so without the move it would be copied.
    return std::move(*parsed);
}

std::optional<json::Value> rowsOrNothing(std::string_view body)
{
    auto parsed = json::parseOrNothing(body);
    // One element that is not an object rejects the whole array. An empty array passes and means
    // no rows.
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
    // A null or a number reads the same as a missing member; nothing is converted to text.
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> storedToken(std::string_view account)
{
    auto value = TarvikKeychain::get(account);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

} // namespace tarvik::hosted
