#pragma once

#include "TarvikViews/Environment.hpp"

// The desktop's appearance as its settings portal tells it: the colour scheme, and whether
// animations are off (which the views honour as reduced motion and reduced transparency). A desktop
// without a portal, or one that does not answer at once, reads as light with motion on.
struct TarvikDesktopAppearance {
    tarvik::views::ColorScheme colorScheme = tarvik::views::ColorScheme::light;
    bool reduceMotion = false;

    static TarvikDesktopAppearance read();
    tarvik::views::EnvironmentValues environment() const;
};
