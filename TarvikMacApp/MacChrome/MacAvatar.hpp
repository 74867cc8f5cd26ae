#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikViews/View.hpp"

#include <string>

// The person's own picture in a circle, or their initials on a tinted circle that follows the
// theme: light initials on dark themes, dark ones on light themes.
struct TarvikMacAvatar {
    TarvikMacSettings settings;
    double size = 28;

    // From the display name, or the handle when there is no display name.
    std::string initials() const;

    // The picture file is read again at every evaluation, so a new file at the same path shows.
    tarvik::views::View body() const;
};
