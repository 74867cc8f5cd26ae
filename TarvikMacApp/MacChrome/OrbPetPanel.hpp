#pragma once

#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMacModel;

// The sheet that turns the desktop companion on or off. Interface only until the desktop
// companion is built: it shows nothing and changes nothing.
struct TarvikOrbPetPanel {
    TarvikMacModel* model = nullptr;
    std::function<void()> onClose;

    tarvik::views::View body() const { return tarvik::views::EmptyView(); }
};
