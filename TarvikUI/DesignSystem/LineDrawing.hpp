#pragma once

#include "TarvikViews/Path.hpp"
#include "TarvikViews/ShapeStyle.hpp"

namespace tarvik {

// The pieces the orb's line drawings are made of, shared by the orb and its small avatar.
inline views::StrokeStyle roundStroke(double width)
{
    return views::StrokeStyle{width, views::LineCap::round, views::LineJoin::miter, 10};
}

inline views::Path line(views::Point from, views::Point to)
{
    views::Path path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

} // namespace tarvik
