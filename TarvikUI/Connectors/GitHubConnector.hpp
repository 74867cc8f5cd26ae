#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

// The person's GitHub repositories, found by name and described one at a time, with the access
// token they pasted.
class TarvikGitHubConnector final : public TarvikKeyedConnector<TarvikConnectorKind::github> {
public:
    // The first page of their repositories (at most 50, most recently updated first) whose
    // "owner/name" holds the query in any case.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // Five lines about the repository named "owner/name".
    std::string fetch(std::string_view itemId) override;
};
