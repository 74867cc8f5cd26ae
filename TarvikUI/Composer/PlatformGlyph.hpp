#pragma once

#include "TarvikUI/Composer/Platform.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/View.hpp"

// The mark of a target platform in one colour, `size` points square: the Apple logo, the Android
// robot's head, a globe for the web, and Expo's arches.
struct TarvikPlatformGlyph {
    TarvikPlatform platform = TarvikPlatform::ios;
    tarvik::views::Color color;
    double size = 16;

    tarvik::views::View body() const;
};

// Expo's mark: two arches leaning on each other over a base line, drawn as strokes.
struct TarvikExpoGlyph {
    tarvik::views::Color color;
    double size = 16;

    tarvik::views::View body() const;
};
