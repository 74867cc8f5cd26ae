#pragma once

#include "TarvikUI/Connectors/Connector.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The Mac's one place to see and change which outside services an agent may reach: thirteen
// connectors in five groups, each marked when connected, each opening its connection sheet.
// Whether each kind is connected is asked of the keychain on a worker when the sheet appears and
// after a connection sheet closes; the rows are unmarked until it answers.
struct TarvikOrbConnectorsSheet {
    struct Group {
        std::string section;
        std::vector<TarvikConnectorKind> kinds;
    };

    std::function<void()> onClose = [] {};

    static const std::vector<Group>& groups();
    static constexpr const char* intro =
        "What an agent may reach outside ViruviRedaro. Each one asks for its own key or account — connecting "
        "GitHub never hands an agent your Slack, or the other way round.";

    // One kind's row, marked when `connected` is known and true; `open` runs on a tap unless the
    // kind cannot be connected yet.
    static tarvik::views::View row(TarvikConnectorKind kind, std::optional<bool> connected,
                                   std::function<void(TarvikConnectorKind)> open);
    // The account connection sheet for the account kinds, the key sheet for the others;
    // `onKeyChanged` runs once either has changed what the keychain holds.
    static tarvik::views::View connectorSheet(TarvikConnectorKind kind, std::function<void()> onDismiss,
                                              std::function<void()> onKeyChanged);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
