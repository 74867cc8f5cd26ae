#pragma once

#include "TarvikUI/Connectors/Connector.hpp"

namespace tarvik::connectors {
bool hasStoredKey(TarvikConnectorKind kind);
}

// A connector opened by a key the person pasted or a token their sign-in gave: connected while the
// keychain holds one.
template <TarvikConnectorKind connectorKind>
class TarvikKeyedConnector : public TarvikConnector {
public:
    TarvikConnectorKind kind() const override { return connectorKind; }
    bool isConnected() const override { return tarvik::connectors::hasStoredKey(connectorKind); }
};
