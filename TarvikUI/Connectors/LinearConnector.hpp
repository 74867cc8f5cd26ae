#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

// Issues of the person's Linear workspace, found by title and read one at a time through the
// GraphQL API, with the key they pasted.
class TarvikLinearConnector final : public TarvikKeyedConnector<TarvikConnectorKind::linear> {
public:
    // At most 25 issues whose title holds the query, ignoring case; the service does the matching.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // The issue of that identifier: its title, state and description.
    std::string fetch(std::string_view itemId) override;
};
