#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// The work plan an agent proposes before it builds: its items numbered from 1 and, until the owner
// marks the plan confirmed, a build button that reports every tap. The card changes nothing itself.
struct TarvikAgentWorkPlanCard {
    std::vector<std::string> todos;
    bool confirmed;
    std::function<void()> onConfirm;

    TarvikAgentWorkPlanCard(std::vector<std::string> todos, bool confirmed, std::function<void()> onConfirm)
        : todos(std::move(todos)), confirmed(confirmed), onConfirm(std::move(onConfirm))
    {}

    // An item's number (its position plus 1) as the current locale writes an integer, ungrouped.
    static std::string number(std::size_t position);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
