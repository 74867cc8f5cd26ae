#pragma once

#include "TarvikServices/Records/Platform.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/View.hpp"

// The mark of a target platform in one colour, `size` points square: the Apple logo, the Android
// robot, a globe for the web, and Expo's caret.
struct TarvikPlatformGlyph {
    TarvikPlatform platform = TarvikPlatform::ios;
    tarvik::views::Color color;
    double size = 16;

    tarvik::views::View body() const;
};

// Expo's mark: a caret pointing up, stroked with round ends.
struct TarvikExpoGlyph {
    tarvik::views::Color color;
    double size = 16;

    tarvik::views::View body() const;
};
