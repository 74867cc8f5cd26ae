#pragma once

#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

// The team picker. Interface only until teams are built: it shows nothing and calls nothing.
struct TarvikOrbPicker {
    std::function<void()> onClose;

    tarvik::views::View body() const { return tarvik::views::EmptyView(); }
};
