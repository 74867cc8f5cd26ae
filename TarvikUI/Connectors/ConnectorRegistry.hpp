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
};
