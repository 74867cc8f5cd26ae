#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

// Proves a Stripe publishable key and says whether it is a live or a test key. A secret or
// restricted key is refused before anything is sent: this application never holds one.
class TarvikStripeConnector final : public TarvikKeyedConnector<TarvikConnectorKind::stripe> {
public:
    // One item naming the key's mode, whatever the query.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // The note on what a publishable key allows; no request, no key needed.
    std::string fetch(std::string_view itemId) override;
};
