#pragma once

#include "TarvikServices/Records/ModelBrand.hpp"
#include "TarvikViews/View.hpp"

// A model maker's mark as a one-colour vector drawing, `size` points square.
struct TarvikModelGlyph {
    TarvikModelBrand brand = TarvikModelBrand::claude;
    tarvik::views::Color color = tarvik::views::Color::black;
    double size = 20;

    tarvik::views::View body() const;
};

// The Android robot, `size` points square; its eyes are always white.
struct TarvikAndroidGlyph {
    tarvik::views::Color color = tarvik::views::Color::black;
    double size = 20;

    tarvik::views::View body() const;
};
