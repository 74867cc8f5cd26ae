#include "TarvikUI/Connectors/ConnectorRegistry.hpp"

#include "TarvikUI/Connectors/KeyConnectors.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"

TarvikConnectorRegistry& TarvikConnectorRegistry::shared()
{
    static TarvikConnectorRegistry registry;
    return registry;
}

std::vector<TarvikConnectorKind> TarvikConnectorRegistry::connected() const
{
    std::vector<TarvikConnectorKind> kinds;
    for (const auto kind : tarvik::connectorKind::allCases()) {
        if (const auto client = connector(kind); client && client->isConnected())
            kinds.push_back(kind);
    }
    return kinds;
}

std::shared_ptr<TarvikConnector> TarvikConnectorRegistry::connector(TarvikConnectorKind kind) const
{
    using Kind = TarvikConnectorKind;
    switch (kind) {
    case Kind::github: return std::make_shared<TarvikGitHubConnector>();
    case Kind::vercel: return std::make_shared<TarvikVercelConnector>();
    case Kind::sentry: return std::make_shared<TarvikUnbuiltConnector<Kind::sentry>>();
    case Kind::linear: return std::make_shared<TarvikUnbuiltConnector<Kind::linear>>();
    case Kind::figma: return std::make_shared<TarvikUnbuiltConnector<Kind::figma>>();
    case Kind::notion: return std::make_shared<TarvikUnbuiltConnector<Kind::notion>>();
    case Kind::slack: return std::make_shared<TarvikUnbuiltConnector<Kind::slack>>();
    case Kind::drive: return std::make_shared<TarvikDriveConnector>();
    case Kind::resend: return std::make_shared<TarvikUnbuiltConnector<Kind::resend>>();
    case Kind::stripe: return std::make_shared<TarvikUnbuiltConnector<Kind::stripe>>();
    case Kind::supabase: return std::make_shared<TarvikUnbuiltConnector<Kind::supabase>>();
    case Kind::gmail: return std::make_shared<TarvikGmailConnector>();
    case Kind::outlook: return std::make_shared<TarvikOutlookConnector>();
    case Kind::calendar: return std::make_shared<TarvikCalendarConnector>();
    }
    return nullptr;
}
