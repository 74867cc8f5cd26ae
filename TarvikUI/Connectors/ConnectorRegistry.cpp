#include "TarvikUI/Connectors/ConnectorRegistry.hpp"

TarvikConnectorRegistry& TarvikConnectorRegistry::shared()
{
    static TarvikConnectorRegistry registry;
    return registry;
}
