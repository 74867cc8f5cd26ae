#pragma once

#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/Environment.hpp"

// The desktop's appearance as its settings portal tells it: the colour scheme, whether animations
// are off (which the views honour as reduced motion and reduced transparency) and how far text is
// scaled up. A desktop without a portal, or one that does not answer at once, reads as light with
// motion on and text at its standard size.
struct TarvikDesktopAppearance {
    tarvik::views::ColorScheme colorScheme = tarvik::views::ColorScheme::light;
    bool reduceMotion = false;
    tarvik::views::DynamicTypeSize dynamicTypeSize = tarvik::views::DynamicTypeSizeKey::defaultValue();

    // The text size for the desktop's text scaling factor: the standard one, or from 1.5 on an
    // accessibility size.
    static tarvik::views::DynamicTypeSize textSize(double scalingFactor);

    static TarvikDesktopAppearance read();
    tarvik::views::EnvironmentValues environment() const;
};
