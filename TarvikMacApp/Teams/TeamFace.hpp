#pragma once

#include "TarvikViews/View.hpp"

#include <string>
#include <vector>

// The face of a team, drawn from its members' faces. For now it only keeps its square.
struct TarvikTeamFace {
    std::vector<std::string> members;
    double size = 34;

    tarvik::views::View body() const;
};
