#pragma once

#include "TarvikViews/Path.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>

namespace tarvik::views {

// An outline that fits itself into a rectangle. As a view it fills with the foreground style and
// takes all the space it is offered.
class Shape : public View {
public:
    explicit Shape(std::function<Path(Rect)> path);

    Path path(Rect rect) const;

    View fill(ShapeStyle style = {}, FillStyle fillStyle = {}) const;
    View stroke(ShapeStyle style, StrokeStyle stroke) const;
    View stroke(ShapeStyle style = {}, double lineWidth = 1) const
    {
        return stroke(std::move(style), StrokeStyle{lineWidth});
    }
    // A stroke drawn inside the outline (the shape inset by half the line width).
    View strokeBorder(ShapeStyle style, StrokeStyle stroke) const;
    View strokeBorder(ShapeStyle style = {}, double lineWidth = 1) const
    {
        return strokeBorder(std::move(style), StrokeStyle{lineWidth});
    }
    // The part of the outline between two fractions of its length.
    Shape trim(double from, double to) const;
    Shape inset(double amount) const;
    Shape rotation(Angle angle, UnitPoint anchor = {}) const;
    Shape offset(double x, double y) const;

    double trimFrom() const { return m_trimFrom; }
    double trimTo() const { return m_trimTo; }
    double insetAmount() const { return m_inset; }

private:
    std::shared_ptr<const std::function<Path(Rect)>> m_path;
    double m_trimFrom = 0;
    double m_trimTo = 1;
    double m_inset = 0;
};

Shape Rectangle();
// Corners are continuous (squircle-like) unless `continuous` is false.
Shape RoundedRectangle(double cornerRadius, bool continuous = true);
Shape UnevenRoundedRectangle(double topLeading, double bottomLeading, double bottomTrailing, double topTrailing);
Shape Capsule();
Shape Circle();
Shape Ellipse();
Shape CustomShape(std::function<Path(Rect)> path);

} // namespace tarvik::views
