#pragma once

#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

// The connectors sheet. Interface only until the connector screens are built: it shows nothing.
struct TarvikOrbConnectorsSheet {
    std::function<void()> onClose;

    tarvik::views::View body() const { return tarvik::views::EmptyView(); }
};
