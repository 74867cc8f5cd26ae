#pragma once

#include "TarvikUI/Connectors/Connector.hpp"

#include <memory>
#include <vector>

// The one registry of connector clients. It keeps no connection state: every question is answered
// from the keychain, through the clients, at the moment it is asked.
class TarvikConnectorRegistry {
public:
    static TarvikConnectorRegistry& shared();

    // The kinds whose client reports itself connected, in declaration order.
    std::vector<TarvikConnectorKind> connected() const;
    // A fresh client of the kind; every kind has one.
    std::shared_ptr<TarvikConnector> connector(TarvikConnectorKind kind) const;
};
