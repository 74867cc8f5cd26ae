#pragma once

#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

class TarvikMacModel;

// The agent marketplace. Interface only until the marketplace is built: it shows nothing and
// calls nothing.
struct TarvikOrbMarketplace {
    TarvikMacModel* model = nullptr;
    std::function<void()> onClose;
    // Called with an agent id to open that agent's page.
    std::function<void(const std::string&)> onOpen;

    tarvik::views::View body() const { return tarvik::views::EmptyView(); }
};
