/*
 * Sends searches and page reads to the backend's "web" function and turns the JSON answers into
 * plain structs. search() and read() differ in the verb they send and the fields they pick out;
 * both go through call(), which checks key and session before it posts and throws Failure when the
 * answer reports an error. Fields missing from an accepted answer fall back to defaults and do not
 * throw.
 */
#include "TarvikMacApp/AgentTools/WebClient.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <algorithm>

namespace backendFunction = tarvik::backendFunction;
namespace hosted = tarvik::hosted;
namespace json = tarvik::json;

json::Value TarvikWebClient::call(const json::Value& body, const AccessToken& token, std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw Failure("This build has no project configured.");
    const auto accessToken = token ? token() : std::nullopt;
    if (!accessToken)
        throw Failure("Sign in again — the session expired.");

    const auto response = backendFunction::post("web", body, *key, *accessToken, std::chrono::seconds(120), stop);
    json::Value answer = hosted::objectOrEmpty(response.body);
    const auto error = hosted::text(answer, "error");
    // Status 0 skips this range test, so such an answer is judged by its fields alone. The message
    // is the answer's "error", then its "message", then for example "HTTP 404".
    if (response.status != 0 && (response.status < 200 || response.status > 299)) {
        auto message = error ? error : hosted::text(answer, "message");
        throw Failure(message.value_or("HTTP " + std::to_string(response.status)));
    }
    // A page that came with a warning is still a page.
    if (error && !answer.contains("text"))
        throw Failure(*error);
    return answer;
}

TarvikWebClient::Found TarvikWebClient::search(const std::string& query, const AccessToken& token, std::stop_token stop)
{
    const json::Value answer = call({{"verb", "search"}, {"query", query}}, token, std::move(stop));
    Found found;
    const auto results = answer.find("results");
    // One entry that is not an object discards the whole list; the summary is still read.
    if (results != answer.end() && results->is_array() &&
        std::all_of(results->begin(), results->end(), [](const json::Value& hit) { return hit.is_object(); })) {
        for (const auto& hit : *results) {
            auto url = hosted::text(hit, "url");
            if (!url)
                continue;
            // A hit without a title shows its address instead.
            auto title = hosted::text(hit, "title");
            found.results.push_back({title.value_or(*url), *url, hosted::text(hit, "age")});
        }
    }
    found.summary = hosted::text(answer, "summary").value_or("");
    return found;
}

TarvikWebClient::Page TarvikWebClient::read(const std::string& address, const AccessToken& token, std::stop_token stop)
{
    const json::Value answer = call({{"verb", "fetch"}, {"url", address}}, token, std::move(stop));
    Page page;
    page.url = hosted::text(answer, "url").value_or(address);
    page.text = hosted::text(answer, "text").value_or("");
    // Anything but a boolean leaves the page marked as not truncated.
    if (auto truncated = answer.find("truncated"); truncated != answer.end() && truncated->is_boolean())
        page.truncated = truncated->get<bool>();
    return page;
}
