#pragma once

#include "TarvikUI/Connectors/Connector.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// Connects a service that works with a pasted key (and, for Supabase, the project address): the key
// is stored, proved at once by one search through the kind's connector, and put back as it was
// when the proof fails.
struct TarvikKeyConnectorSheet {
    TarvikConnectorKind kind;
    std::function<void()> onDismiss = [] {};
    // Runs on the main thread once the key kept on this computer was changed or removed, which
    // happens on a worker and may end after the sheet closed.
    std::function<void()> onKeyChanged = [] {};

    // Whether what was typed can be tested: a key, and for Supabase an address, that is more than
    // spaces and tabs.
    static bool canTest(TarvikConnectorKind kind, const std::string& key, const std::string& site);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
