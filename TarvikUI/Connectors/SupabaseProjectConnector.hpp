#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

// The person's own Supabase project (not the backend this application runs on), proved by one
// request to its REST endpoint with the project's address and API key they pasted.
class TarvikSupabaseProjectConnector final : public TarvikConnector {
public:
    TarvikConnectorKind kind() const override { return TarvikConnectorKind::supabase; }
    // Both the key and the project's address are stored.
    bool isConnected() const override;
    // One item describing the reachable project, whatever the query. A service-role or secret key
    // is refused before anything is sent.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // The id itself, without a request.
    std::string fetch(std::string_view itemId) override;
};
