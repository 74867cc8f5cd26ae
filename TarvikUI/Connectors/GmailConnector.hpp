#pragma once

#include "TarvikUI/Connectors/OAuthHTTP.hpp"

// The person's Gmail mailbox: messages found by a Gmail query and read by their headers and
// snippet, and plain-text mail sent from it.
class TarvikGmailConnector : public TarvikKeyedConnector<TarvikConnectorKind::gmail> {
public:
    static constexpr const char* profileID = "gmail-profile";

    // An empty query gives the account item alone; otherwise up to ten messages.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    std::string fetch(std::string_view itemID) override;
    // "Sent, message <id>." or "Sent.". A recipient or subject holding a line break is refused
    // before anything is sent, so no text can add a header of its own.
    std::string send(const std::string& to, const std::string& subject, const std::string& body);

    // The message as posted: the headers and body, in the URL-safe Base64 alphabet without padding.
    static std::string rawMessage(const std::string& to, const std::string& subject, const std::string& body);
};
