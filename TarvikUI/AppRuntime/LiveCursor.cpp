/*
 * Draws another participant's pointer as an arrow with a name pill below it, both filled with the
 * cursor's tint. The mark does not read the cursor's position, so whoever shows it has to place
 * it.
 */
#include "TarvikUI/AppRuntime/LiveCursor.hpp"

#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

Path TarvikCursorShape::path(Rect rect)
{
    // The factors are fractions of the rectangle from its top-leading corner, so the arrow keeps
    // its tip at that corner wherever the rectangle lies.
    const auto at = [&rect](double x, double y) {
        return Point{rect.minX() + x * rect.width, rect.minY() + y * rect.height};
    };
    Path path;
    // In a 14 by 18 rectangle at the origin, the last point lands at (14, 8.28).
    path.addLines({at(0, 0), at(0, 0.82), at(0.34, 0.62), at(0.56, 1), at(0.78, 0.88), at(0.56, 0.52), at(1, 0.46)});
    path.closeSubpath();
    return path;
}

View TarvikCursorMark::body() const
{
    const Shape arrow = CustomShape(&TarvikCursorShape::path);
    // The offset is half the arrow's 14 by 18 frame. Hit testing is off so that touches reach the
    // preview beneath the mark.
    return VStack(VStackOptions{.alignment = HorizontalAlignment::leading, .spacing = 2},
                  {
                      arrow.fill(cursor.tint).overlay(arrow.stroke(Color::white, 1)).frame({.width = 14, .height = 18}),
                      Text(cursor.name)
                          .font(Font::system(10, Font::Weight::semibold))
                          .foregroundStyle(Color::white)
                          .padding(EdgeInsets{2, 6, 2, 6})
                          .background(Capsule().fill(cursor.tint))
                          .fixedSize(),
                  })
        .offset(7, 9)
        .allowsHitTesting(false)
        .accessibilityLabel(cursor.name);
}
