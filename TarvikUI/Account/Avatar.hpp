#pragma once

#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

// The signed-in person as a round badge: the picture once it has loaded, else the initials of the
// name (a figure when there is no name) on a filled circle.
struct TarvikAvatar {
    std::string name;
    std::optional<std::string> pictureURL;
    double size = 40;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
