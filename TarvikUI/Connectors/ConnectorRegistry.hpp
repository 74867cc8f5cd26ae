#pragma once

#include "TarvikUI/Connectors/Connector.hpp"

#include <memory>
#include <vector>

// The one registry of connector clients. Until the connectors themselves exist it hands out no
// client and reports nothing connected, so every caller takes its "not connected" path.
class TarvikConnectorRegistry {
public:
    static TarvikConnectorRegistry& shared();

    std::vector<TarvikConnectorKind> connected() const { return {}; }
    std::shared_ptr<TarvikConnector> connector(TarvikConnectorKind) const { return nullptr; }
};
