#pragma once

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

// The reply being written, under the answering agent's face and name: the waiting label until
// text arrives, then the text as markdown; a failure instead shows its message with "Dismiss".
struct TarvikOrbLiveTurn {
    TarvikMacModel::Live live;
    std::vector<TarvikOrbTeam> teams;
    std::function<void()> onDismiss = [] {};

    tarvik::views::View body() const;
};
