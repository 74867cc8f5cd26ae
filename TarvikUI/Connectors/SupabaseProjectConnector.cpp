/*
 * Proves a person's Supabase project by one GET of its REST root with the stored key and address.
 * Search needs both values, brings the address into one form, checks that it parses and only then
 * sends. The normalised address becomes the item's id, which fetch returns as it is.
 */
#include "TarvikUI/Connectors/SupabaseProjectConnector.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <chrono>

namespace connectors = tarvik::connectors;

namespace {

constexpr auto supabase = TarvikConnectorKind::supabase;

std::optional<std::string> storedSite()
{
    return tarvik::hosted::storedToken(tarvik::connectorKind::secondaryAccount(supabase));
}

// The address as typed, without blanks or slashes around it, with https:// when it names no scheme.
std::string normalisedSite(std::string_view site)
{
    auto trimmed = tarvik::text::trimmingSpacesAndTabs(site);
    while (!trimmed.empty() && trimmed.front() == '/')
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    // A host may itself begin with "http" (httpbin.org): only a written scheme counts as one.
    const std::string lower = tarvik::text::lowercased(trimmed);
    const bool namesScheme = lower.starts_with("http://") || lower.starts_with("https://");
    return namesScheme ? std::string(trimmed) : "https://" + std::string(trimmed);
}

} // namespace

bool TarvikSupabaseProjectConnector::isConnected() const
{
    return connectors::hasStoredKey(supabase) && storedSite().has_value();
}

std::vector<TarvikConnectorItem> TarvikSupabaseProjectConnector::search(std::string_view)
{
    const auto key = connectors::requireKey(supabase);
    const auto site = storedSite();
    if (!site)
        throw TarvikConnectorError::notConnected();
    if (key.find("service_role") != std::string::npos || key.starts_with("sb_secret_"))
        throw TarvikConnectorError::failed(TarvikL10n::s("supabase.servicerole.refused"));
    const auto project = normalisedSite(*site);
    // Parsing before sending tells a mistyped address apart from a project that does not answer.
    if (!tarvik::Url::parse(project + "/rest/v1/"))
        throw TarvikConnectorError::failed(TarvikL10n::s("supabase.badurl"));
    // Supabase expects the key in the apikey header as well as in the bearer token, so the same
    // value goes in both.
    const auto response = connectors::send({.url = project + "/rest/v1/",
                                            .headers = {{"apikey", key}, {"Authorization", "Bearer " + key}},
                                            .timeout = std::chrono::seconds(20)});
    if (response.status == 401 || response.status == 403)
        throw TarvikConnectorError::unauthorised();
    if (!connectors::isSuccess(response.status))
        throw connectors::unreachable();
    // The host alone makes a shorter title; the whole address stands in when no host can be read
    // from it.
    const auto address = tarvik::Url::parse(project);
    const auto title = address && !address->host().empty() ? address->host() : project;
    return {{project, title, TarvikL10n::s("supabase.reachable"), supabase}};
}

std::string TarvikSupabaseProjectConnector::fetch(std::string_view itemId)
{
    return std::string(itemId);
}
