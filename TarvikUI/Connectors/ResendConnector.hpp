#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

// The sending domains of the person's Resend account and the state of each; it only reads.
class TarvikResendConnector final : public TarvikKeyedConnector<TarvikConnectorKind::resend> {
public:
    // Domains whose name holds the query in any case.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // The domain's name and status.
    std::string fetch(std::string_view itemId) override;
};
