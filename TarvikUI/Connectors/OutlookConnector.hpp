#pragma once

#include "TarvikUI/Connectors/OAuthHTTP.hpp"

// The person's Outlook mailbox through Microsoft Graph, read only.
class TarvikOutlookConnector : public TarvikKeyedConnector<TarvikConnectorKind::outlook> {
public:
    static constexpr const char* profileID = "outlook-profile";

    // An empty query gives the account item alone; otherwise the messages Graph finds, ten at most.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    std::string fetch(std::string_view itemID) override;
};
