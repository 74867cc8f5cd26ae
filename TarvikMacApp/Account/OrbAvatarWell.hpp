#pragma once

#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

// The person's picture in a circle. The account screens bring the picture; until then the well
// shows the initials of the name.
struct TarvikOrbAvatarWell {
    std::optional<std::string> path;
    std::string name;
    double size = 26;

    tarvik::views::View body() const;
};
