#pragma once

#include "TarvikViews/View.hpp"

// The product mark of the phone-style screens: the one-colour image "TarvikLogo" of the interface
// bundle, tinted with the primary text colour, `size` points wide and as tall as its proportions
// make it. Assistive technologies skip it: it says nothing the screen does not.
struct TarvikMark {
    double size = 48;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
