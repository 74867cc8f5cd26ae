#pragma once

#include "TarvikViews/View.hpp"

#include <string>
#include <vector>

// A team drawn as a small cluster of its first three members' faces, the first left and high, the
// second centred and low, the third right and high, each later one over the earlier.
struct TarvikTeamFace {
    std::vector<std::string> members;
    // The side of the square it fills, in points.
    double size = 34;

    tarvik::views::View body() const;
};
