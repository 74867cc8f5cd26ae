#pragma once

#include "TarvikUI/Connectors/Connector.hpp"

// A connector that is not built yet: never connected, every operation fails as not connected.
template <TarvikConnectorKind connectorKind>
class TarvikUnbuiltConnector : public TarvikConnector {
public:
    TarvikConnectorKind kind() const override { return connectorKind; }
    bool isConnected() const override { return false; }
    std::vector<TarvikConnectorItem> search(std::string_view) override { throw TarvikConnectorError::notConnected(); }
    std::string fetch(std::string_view) override { throw TarvikConnectorError::notConnected(); }
};

namespace tarvik::connectors {
bool hasStoredKey(TarvikConnectorKind kind);
}

// A connector opened by the key the person pasted: connected while the keychain holds one.
template <TarvikConnectorKind connectorKind>
class TarvikKeyedConnector : public TarvikConnector {
public:
    TarvikConnectorKind kind() const override { return connectorKind; }
    bool isConnected() const override { return tarvik::connectors::hasStoredKey(connectorKind); }
};
