#pragma once

#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

// One agent's card on the team page: its planet, name and role, its status pill and what it is
// doing or that it is paused. The whole card is one button.
struct TarvikAgentCard {
    TarvikAgentLook look;
    bool working = false;
    std::function<void()> onTap = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
