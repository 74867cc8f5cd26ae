#pragma once

#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

class TarvikMacModel;

// One agent's page, shown as a sheet. Interface only until the agent page is built: it shows
// nothing and calls nothing.
struct TarvikOrbAgentPage {
    TarvikMacModel* model = nullptr;
    std::string id;
    std::function<void()> onClose;
    // Called with the text of a task the person assigns to the agent (possibly empty).
    std::function<void(const std::string&)> onAssign;

    tarvik::views::View body() const { return tarvik::views::EmptyView(); }
};
