#pragma once

#include "TarvikUI/Connectors/Connector.hpp"

#include <memory>
#include <vector>

// The one registry of connector clients: it hands out a fresh client for each kind and tells which
// kinds are connected, asking the keychain (through each client) every time.
class TarvikConnectorRegistry {
public:
    static TarvikConnectorRegistry& shared();

    // The connected kinds in declaration order.
    std::vector<TarvikConnectorKind> connected() const;
    std::shared_ptr<TarvikConnector> connector(TarvikConnectorKind kind) const;
    // Every connected service searched for `query`, one after another: at most `perService` items
    // of each, grouped by service in declaration order. A service that fails adds nothing and
    // stops none of the others. Blocks on the network: call it on a worker.
    std::vector<TarvikConnectorItem> search(std::string_view query) const;

    static constexpr std::size_t perService = 8;
};
