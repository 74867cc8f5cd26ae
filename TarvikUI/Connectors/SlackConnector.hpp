#pragma once

#include "TarvikUI/Connectors/KeyConnectors.hpp"

// Slack messages found by their words, and a proof of the person's Slack token. Every answer is
// judged by its own "ok" and error code, not by the HTTP status.
class TarvikSlackConnector final : public TarvikKeyedConnector<TarvikConnectorKind::slack> {
public:
    // The first ten matching messages; an empty query tests the token and answers one item naming
    // the workspace and the user.
    std::vector<TarvikConnectorItem> search(std::string_view query) override;
    // The id itself (a message's permalink), without a request.
    std::string fetch(std::string_view itemId) override;
};
