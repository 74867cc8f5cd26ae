#pragma once

#include "TarvikViews/View.hpp"

// The product mark of the phone-style screens. Only its place is here yet: a square of `size`.
struct TarvikMark {
    double size = 48;

    tarvik::views::View body() const;
};
