/*
 * Asks Slack's Web API with the stored token and turns its answers into connector items. Both
 * branches of search go through one helper, which reads the key, sends the request and maps
 * Slack's error codes to connector errors, so that search receives an answer already marked ok.
 * Fetching sends nothing, since a found message's id is its permalink.
 */
#include "TarvikUI/Connectors/SlackConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace connectors = tarvik::connectors;
using tarvik::json::Value;

namespace {

constexpr auto slack = TarvikConnectorKind::slack;

// One Web API method called; its answer when "ok" is true.
Value slackCall(std::string_view method, const tarvik::hosted::QueryItems& query)
{
    const auto key = connectors::requireKey(slack);
    const std::string path = tarvik::hosted::withQuery("/api/" + std::string(method), query);
    const auto response = connectors::send({.url = connectors::address(slack, path),
                                            .headers = {{"Authorization", "Bearer " + key}},
                                            .timeout = std::chrono::seconds(25)});
    auto answer = connectors::parsed(response.body);
    if (!answer.is_object())
        throw connectors::unreachable();
    // The flag must be a real boolean true; a missing one, or the string "true", goes on to the
    // error code below.
    if (const auto* ok = connectors::member(answer, "ok"); ok && ok->is_boolean() && ok->get<bool>())
        return answer;
    const auto code = connectors::text(answer, "error").value_or("");
    static constexpr std::array<std::string_view, 4> refusedToken{"invalid_auth", "not_authed", "token_revoked",
                                                                  "account_inactive"};
    // These four codes refuse the token itself. A missing scope is kept apart from them, because
    // there the token is known but lacks a permission.
    if (std::find(refusedToken.begin(), refusedToken.end(), code) != refusedToken.end())
        throw TarvikConnectorError::unauthorised();
    if (code == "missing_scope")
        throw TarvikConnectorError::failed(TarvikL10n::s("slack.missingscope"));
    throw TarvikConnectorError::failed(TarvikL10n::s("slack.error", {connectors::serviceMessage(code, key)}));
}

} // namespace

std::vector<TarvikConnectorItem> TarvikSlackConnector::search(std::string_view query)
{
    if (query.empty()) {
        // Slack's auth.test names the workspace and user a token belongs to, so an ok answer
        // proves the token without searching anything.
        const auto answer = slackCall("auth.test", {});
        return {{"slack", connectors::text(answer, "team").value_or(""), connectors::text(answer, "user").value_or(""),
                 slack}};
    }
    const auto answer = slackCall("search.messages", {{"query", std::string(query)}, {"count", "10"}});
    const auto* messages = connectors::member(answer, "messages");
    const auto* matches = messages ? connectors::objects(*messages, "matches") : nullptr;
    std::vector<TarvikConnectorItem> items;
    // An ok answer without a list of matches counts as nothing found, not as a failure.
    if (!matches)
        return items;
    for (const auto& match : *matches) {
        // The permalink becomes the id that fetch hands back, so a match without one is dropped; a
        // missing text or channel name only leaves its field empty.
        auto permalink = connectors::text(match, "permalink");
        if (!permalink)
            continue;
        const auto* channel = connectors::member(match, "channel");
        const auto name = channel ? connectors::text(*channel, "name") : std::nullopt;
        items.push_back(
            {std::move(*permalink), connectors::text(match, "text").value_or(""), name ? "#" + *name : "", slack});
    }
    return items;
}

std::string TarvikSlackConnector::fetch(std::string_view itemId)
{
    return std::string(itemId);
}
