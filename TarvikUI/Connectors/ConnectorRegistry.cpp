/*
 * Creates connector clients by kind and runs one query over the connected services. No client is
 * kept: listing the connected kinds makes a client for each kind just to ask it, and a search
 * makes another for each kind found. The registry has no data members, so its methods share
 * nothing but the stored keys the clients look up.
 */
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"

#include "TarvikUI/Connectors/FigmaConnector.hpp"
#include "TarvikUI/Connectors/GitHubConnector.hpp"
#include "TarvikUI/Connectors/LinearConnector.hpp"
#include "TarvikUI/Connectors/NotionConnector.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"
#include "TarvikUI/Connectors/ResendConnector.hpp"
#include "TarvikUI/Connectors/SentryConnector.hpp"
#include "TarvikUI/Connectors/SlackConnector.hpp"
#include "TarvikUI/Connectors/StripeConnector.hpp"
#include "TarvikUI/Connectors/SupabaseProjectConnector.hpp"
#include "TarvikUI/Connectors/VercelConnector.hpp"

#include "TarvikPlatform/Http.hpp"

TarvikConnectorRegistry& TarvikConnectorRegistry::shared()
{
    static TarvikConnectorRegistry registry;
    return registry;
}

std::vector<TarvikConnectorKind> TarvikConnectorRegistry::connected() const
{
    std::vector<TarvikConnectorKind> kinds;
    for (const auto kind : tarvik::connectorKind::allCases()) {
        // The pointer is used without a null test, here and in `search`, so each kind in the
        // enumeration needs its case in `connector`.
        if (connector(kind)->isConnected())
            kinds.push_back(kind);
    }
    return kinds;
}

std::shared_ptr<TarvikConnector> TarvikConnectorRegistry::connector(TarvikConnectorKind kind) const
{
    switch (kind) {
    case TarvikConnectorKind::github: return std::make_shared<TarvikGitHubConnector>();
    case TarvikConnectorKind::vercel: return std::make_shared<TarvikVercelConnector>();
    case TarvikConnectorKind::sentry: return std::make_shared<TarvikSentryConnector>();
    case TarvikConnectorKind::linear: return std::make_shared<TarvikLinearConnector>();
    case TarvikConnectorKind::figma: return std::make_shared<TarvikFigmaConnector>();
    case TarvikConnectorKind::notion: return std::make_shared<TarvikNotionConnector>();
    case TarvikConnectorKind::slack: return std::make_shared<TarvikSlackConnector>();
    case TarvikConnectorKind::drive: return std::make_shared<TarvikDriveConnector>();
    case TarvikConnectorKind::resend: return std::make_shared<TarvikResendConnector>();
    case TarvikConnectorKind::stripe: return std::make_shared<TarvikStripeConnector>();
    case TarvikConnectorKind::supabase: return std::make_shared<TarvikSupabaseProjectConnector>();
    case TarvikConnectorKind::gmail: return std::make_shared<TarvikGmailConnector>();
    case TarvikConnectorKind::outlook: return std::make_shared<TarvikOutlookConnector>();
    case TarvikConnectorKind::calendar: return std::make_shared<TarvikCalendarConnector>();
    }
    // Only a value outside the enum gets here.
    return nullptr;
}

std::vector<TarvikConnectorItem> TarvikConnectorRegistry::search(std::string_view query) const
{
    std::vector<TarvikConnectorItem> found;
    // The list of connected kinds is taken once, before the first request; a service connected or
    // disconnected during the search does not change it.
    for (const auto kind : connected()) {
        // The try block sits inside the loop so that a failure costs just that service's items.
        // Connector errors and HTTP errors are absorbed; an exception of another type leaves the
        // search, and the items gathered so far go with it.
        try {
            auto items = connector(kind)->search(query);
            // Ten calendar events are cut to the first eight, so three connected services give at
            // most 24 items.
            if (items.size() > perService)
                items.resize(perService);
            found.insert(found.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        } catch (const TarvikConnectorError&) {
        } catch (const tarvik::http::Error&) {}
    }
    return found;
}
