#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

// The Sentry organisations the person's token sees, and an organisation's most frequent unresolved
// issues of the last day.
class TarvikSentryConnector final : public TarvikKeyedConnector<TarvikConnectorKind::sentry> {
public:
    // Organisations whose name (not slug) holds the query in any case.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // Up to ten lines, one per issue, for the organisation of that slug.
    std::string fetch(std::string_view itemId) override;
};
