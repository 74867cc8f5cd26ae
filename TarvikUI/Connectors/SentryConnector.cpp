/*
 * Lists the Sentry organisations a token can see and summarises the busiest unresolved issues of
 * one. The slug links the two halves: a search returns it as the item's id, and a fetch puts it
 * into the issues path. Both go through `sentryGet`, so a failed status has already thrown before
 * any parsing starts.
 */
#include "TarvikUI/Connectors/SentryConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"
#include "TarvikUI/Connectors/OAuthHTTP.hpp"

namespace connectors = tarvik::connectors;

namespace {

constexpr auto sentry = TarvikConnectorKind::sentry;
// Matches the `limit=10` in the address that `fetch` builds; raising one without the other leaves
// the lower number in force.
constexpr std::size_t issuesRead = 10;

// One GET of the web API; the body of a 2xx answer.
std::string sentryGet(const std::string& path)
{
    const auto key = connectors::requireKey(sentry);
    const auto response = TarvikOAuthHTTP::send(connectors::address(sentry, path), key, "application/json");
    // `send` has already thrown for 401 and 403, so this covers the other failures, such as 404 or
    // 500.
    if (!connectors::isSuccess(response.status))
        throw connectors::statusFailure(response.status);
    return response.body;
}

} // namespace

std::vector<TarvikConnectorItem> TarvikSentryConnector::search(std::string_view query)
{
    const auto organisations = connectors::parsed(sentryGet("/organizations/"));
    if (!connectors::isArrayOfObjects(organisations))
        throw connectors::unreachable();
    const auto needle = tarvik::text::lowercased(tarvik::text::trimmingSpacesAndTabs(query));
    std::vector<TarvikConnectorItem> items;
    for (const auto& organisation : organisations) {
        const auto slug = connectors::text(organisation, "slug");
        // Without a slug an organisation could not be fetched, so it is left out; without a name
        // it is shown and matched by its slug.
        if (!slug)
            continue;
        const auto name = connectors::text(organisation, "name").value_or(*slug);
        if (!needle.empty() && tarvik::text::lowercased(name).find(needle) == std::string::npos)
            continue;
        items.push_back({*slug, name, *slug, sentry});
    }
    return items;
}

std::string TarvikSentryConnector::fetch(std::string_view itemId)
{
    const auto issues = connectors::parsed(
        sentryGet("/organizations/" + connectors::segment(itemId) +
                  "/issues/?query=is:unresolved&sort=freq&statsPeriod=24h&limit=10"));
    // Checked before the loop so that each entry can be read as an object. An empty array passes
    // and gets its own sentence below.
    if (!connectors::isArrayOfObjects(issues))
        throw TarvikConnectorError::notFound();
    if (issues.empty())
        return TarvikL10n::s("sentry.noIssues");
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < issues.size() && index < issuesRead; ++index) {
        const auto& issue = issues[index];
        // A line reads like `TypeError — app.views (12 events/24h)`; missing fields become `?`,
        // nothing and `0`.
        lines.push_back(connectors::text(issue, "title").value_or("?") + " — " +
                        connectors::text(issue, "culprit").value_or("") + " (" +
                        connectors::text(issue, "count").value_or("0") + " events/24h)");
    }
    return tarvik::text::joined(lines, "\n");
}
