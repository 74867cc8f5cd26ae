#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMacModel;

// The sheet that explains the desktop companion and switches it on or off. The switch is the
// central model's `petEnabled`, so the sheet follows the tray item and "-pet" as well.
struct TarvikOrbPetPanel {
    TarvikMacModel* model = nullptr;
    std::function<void()> onClose;

    tarvik::views::View body() const;
};
