#pragma once

#include "TarvikViews/Color.hpp"
#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/Path.hpp"
#include "TarvikViews/View.hpp"

#include <string>

// An agent's pointer over a preview; `position` is in unit coordinates of the preview's frame,
// (0, 0) the top-left corner and (1, 1) the bottom-right one.
struct TarvikLiveCursor {
    std::string id;
    std::string name;
    tarvik::views::Point position;
    tarvik::views::Color tint;

    friend bool operator==(const TarvikLiveCursor&, const TarvikLiveCursor&) = default;
};

// The arrow of a cursor, fitted to a rectangle.
struct TarvikCursorShape {
    static tarvik::views::Path path(tarvik::views::Rect rect);
};

// One cursor drawn: the arrow in the agent's colour with its name in a pill below it.
struct TarvikCursorMark {
    TarvikLiveCursor cursor;

    tarvik::views::View body() const;
    friend bool operator==(const TarvikCursorMark&, const TarvikCursorMark&) = default;
};
