#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMacModel;

// The system screen of the folder open in the central model, in the window's centre. Each time it
// appears it loads the brain and the folder's files as they are now, so files changed since the
// folder was opened show as unverified or orphaned; the staleness line opens the folder again. A
// folder without code files, or one whose files cannot be read, shows the empty screen.
struct TarvikOrbSystem {
    TarvikMacModel* model;
    std::function<void()> onBack;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
