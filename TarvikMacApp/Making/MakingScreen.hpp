#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMaking;

// The making window's content: the design screen at home, the request step with its cards, the
// library of made things, and the key sheet when the service needs a key.
struct TarvikMakingScreen {
    // Outlives the screen: the window owns both.
    TarvikMaking* making;
    std::function<void()> onClose = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
