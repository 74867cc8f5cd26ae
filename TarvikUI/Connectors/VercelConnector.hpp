#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

// The person's Vercel projects, across their personal scope and every team their token sees, and
// the state of a project's latest deployment.
class TarvikVercelConnector final : public TarvikKeyedConnector<TarvikConnectorKind::vercel> {
public:
    // Projects whose name holds the query in any case, scope by scope; each team project's team is
    // remembered for the token that found it, so that a later fetch asks within that team.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // Three lines about the project's latest deployment.
    std::string fetch(std::string_view itemId) override;
};
