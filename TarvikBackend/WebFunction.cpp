/*
 * Answers JSON requests that either search the web or fetch one page. The handler parses the body
 * and picks the action from its "verb". A search goes to the configured search URL through the
 * HTTP client and its hits are reduced to a few fields, while a fetch goes through TarvikWeb,
 * which holds addresses to the policy built in the constructor. Both share one client, and the
 * failures caught on the way become error responses with a status of 400, 502 or 503.
 */
#include "TarvikBackend/WebFunction.hpp"

#include "TarvikEngine/Web.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"

#include <algorithm>
#include <string_view>

namespace tarvik::backend {
namespace {

std::string queryEscaped(std::string_view text)
{
    return http::escapePathSegment(text);
}

// Whether `address` is on one of `origins`: the origin itself, or followed by its path, query or
// fragment (so neither another port nor a user name before "@" passes).
bool onOrigin(std::string_view address, const std::vector<std::string>& origins)
{
    // The character after the origin decides: with an origin ending in port 80, an address with
    // port 8080 continues with "8" and fails. The size is compared first, so the index is never
    // past the end. An empty list matches nothing.
    return std::any_of(origins.begin(), origins.end(), [address](const std::string& origin) {
        return address.starts_with(origin) &&
               (address.size() == origin.size() ||
                std::string_view("/?#").find(address[origin.size()]) != std::string_view::npos);
    });
}

} // namespace

WebFunction::WebFunction(std::optional<std::string> searchURL, bool allowLoopbackFetch,
                         std::vector<std::string> loopbackOrigins)
    : m_searchURL(std::move(searchURL)), m_client(std::make_shared<http::CurlHttpClient>())
{
    // Left as it is when neither loopback option is given, so TarvikWeb's default policy applies.
    TarvikWeb::AddressPolicy policy;
    const auto loopbackOrPublic = [](std::string_view ip) {
        return TarvikWeb::isPublicIP(ip) || ip == "127.0.0.1" || ip == "::1";
    };
    // This flag wins over the list: with it set, loopbackOrigins is not looked at. Address texts
    // then all pass, and only the connection test still refuses IPs that are neither public nor
    // one of the two loopback addresses.
    if (allowLoopbackFetch) {
        policy.allowsAddressText = [](std::string_view) { return true; };
        policy.allowsConnection = loopbackOrPublic;
    } else if (!loopbackOrigins.empty()) {
        // Each address text, redirects included, is held to the list. The connection test sees only
        // the number, so a public name that resolves to loopback would pass it: never outside tests.
        policy.allowsAddressText = [origins = std::move(loopbackOrigins)](std::string_view address) {
            return TarvikWeb::isPublic(address) || onOrigin(address, origins);
        };
        policy.allowsConnection = loopbackOrPublic;
    }
    m_web = std::make_unique<TarvikWeb>(TarvikWeb::Limits::standard(), m_client, policy);
}

WebFunction::~WebFunction() = default;

ServerResponse WebFunction::handle(const ServerRequest& request) const
{
    json::Value body;
    try {
        body = json::parse(request.body);
    } catch (const std::exception&) {
        return ServerResponse::error(400, "The body is not valid JSON.");
    }
    // The object test comes first because the lookups after it need an object. A missing verb
    // reads as null, which equals neither name, so it ends in the 400 below, as does a query or
    // url that is not a string.
    if (body.is_object() && body.value("verb", json::Value()) == "search" && body.contains("query") &&
        body["query"].is_string())
        return search(body["query"].get<std::string>());
    if (body.is_object() && body.value("verb", json::Value()) == "fetch" && body.contains("url") &&
        body["url"].is_string())
        return fetch(body["url"].get<std::string>());
    return ServerResponse::error(400, "Send {\"verb\": \"search\", \"query\"} or {\"verb\": \"fetch\", \"url\"}.");
}

ServerResponse WebFunction::search(const std::string& query) const
{
    if (!m_searchURL)
        return ServerResponse::error(503, "Web search is not set up on this server: set TARVIK_SEARCH_URL.");
    // A configured URL that already has a query, such as one ending in "?format=json", is
    // continued with "&q="; one without gets "?q=".
    const std::string separator = m_searchURL->find('?') == std::string::npos ? "?" : "&";
    http::Response answer;
    try {
        answer = m_client->send(
            {.url = *m_searchURL + separator + "q=" + queryEscaped(query), .timeout = std::chrono::seconds(30)});
    } catch (const http::Error& error) {
        return ServerResponse::error(502, std::string("The search service could not be reached: ") + error.what());
    }
    // The catch above covers only requests that failed with http::Error; an answer with a status
    // outside 200 to 299 is turned away here, before its body is parsed.
    if (answer.status < 200 || answer.status > 299)
        return ServerResponse::error(502,
                                     "The search service answered with HTTP " + std::to_string(answer.status) + ".");
    json::Value hits;
    try {
        hits = json::parse(answer.body);
    } catch (const std::exception&) {
        return ServerResponse::error(502, "The search service answered with something other than JSON.");
    }
    if (!hits.is_array())
        return ServerResponse::error(502, "The search service did not answer with a list.");
    json::Value results = json::Value::array();
    // A hit without a string "url" is skipped rather than failing the whole search, so a list with
    // no usable hit still answers 200 with empty results.
    for (const json::Value& hit : hits) {
        if (!hit.is_object() || !hit.contains("url") || !hit["url"].is_string())
            continue;
        json::Value result = {{"url", hit["url"]}};
        // These two are optional: an "age" sent as a number is left out, and the hit is kept.
        for (const char* key : {"title", "age"}) {
            if (hit.contains(key) && hit[key].is_string())
                result[key] = hit[key];
        }
        results.push_back(std::move(result));
    }
    return ServerResponse::json(200, {{"results", results}, {"summary", ""}});
}

// The answer carries the page's final URL, which may differ from the address asked for, and has
// "title" only when the page gave one.
ServerResponse WebFunction::fetch(const std::string& address) const
{
    try {
        const TarvikPage page = m_web->fetch(address);
        json::Value answer = {{"url", page.finalURL}, {"text", page.text}, {"truncated", page.truncated}};
        if (page.title)
            answer["title"] = *page.title;
        return ServerResponse::json(200, answer);
    } catch (const TarvikWebError& error) {
        // Only an unreachable page counts as an upstream failure; the other kinds are answered as
        // a bad request. Exceptions of other types are not caught here and reach the caller.
        const int status = error.kind == TarvikWebError::Kind::unreachable ? 502 : 400;
        return ServerResponse::error(status, error.what());
    }
}

} // namespace tarvik::backend
