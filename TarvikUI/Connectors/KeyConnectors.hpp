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

class TarvikVercelConnector : public TarvikUnbuiltConnector<TarvikConnectorKind::vercel> {};
class TarvikGitHubConnector : public TarvikUnbuiltConnector<TarvikConnectorKind::github> {};
