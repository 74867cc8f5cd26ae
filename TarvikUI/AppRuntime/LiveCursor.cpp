#include "TarvikUI/AppRuntime/LiveCursor.hpp"

#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

Path TarvikCursorShape::path(Rect rect)
{
    // The factors scale the far edges, not the size, so the arrow keeps its tip at the corner.
    Path path;
    path.addLines({{rect.minX(), rect.minY()},
                   {rect.minX(), rect.maxY() * 0.82},
                   {rect.maxX() * 0.34, rect.maxY() * 0.62},
                   {rect.maxX() * 0.56, rect.maxY()},
                   {rect.maxX() * 0.78, rect.maxY() * 0.88},
                   {rect.maxX() * 0.56, rect.maxY() * 0.52},
                   {rect.maxX(), rect.maxY() * 0.46}});
    path.closeSubpath();
    return path;
}

View TarvikCursorMark::body() const
{
    const Shape arrow = CustomShape(&TarvikCursorShape::path);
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
