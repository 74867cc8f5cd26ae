#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMacModel;

// The account menu that opens from the profile bar. It comes with the account screens; until then
// it is empty.
struct TarvikOrbAccountMenu {
    TarvikMacModel* model = nullptr;
    std::function<void()> onDismiss = [] {};

    tarvik::views::View body() const { return tarvik::views::View(); }
};
