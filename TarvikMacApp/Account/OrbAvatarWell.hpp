#pragma once

#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

// The person's picture in a circle, or the initials of their name where there is no picture or
// the file does not read as one.
struct TarvikOrbAvatarWell {
    std::optional<std::string> path;
    std::string name;
    double size = 26;

    // The file is looked at on every evaluation and decoded again only when it changed, so a
    // picture replaced or moved away shows at once.
    tarvik::views::View body() const;
};
