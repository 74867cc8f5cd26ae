#pragma once

#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

class TarvikMacModel;

// The teams sheet. Interface only until teams are built: it shows nothing and calls nothing.
struct TarvikOrbTeamsSheet {
    TarvikMacModel* model = nullptr;
    std::function<void()> onClose;
    // Called with an agent id to show that agent's page.
    std::function<void(const std::string&)> onOpenAgent;

    tarvik::views::View body() const { return tarvik::views::EmptyView(); }
};
