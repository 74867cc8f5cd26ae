#pragma once

#include "TarvikViews/Geometry.hpp"

#include <vector>

namespace tarvik::views {

// A vector outline made of subpaths, in points. Arcs take angles measured from the positive x
// axis towards positive y (clockwise on screen).
class Path {
public:
    enum class Op { move, line, quad, cubic, close, arc, ellipse, rect, roundedRect, addPath };
    struct Element {
        Op op;
        double v[8] = {};
    };

    Path() = default;
    static Path rect(Rect bounds);
    static Path ellipse(Rect bounds);
    // A rectangle with corners of radius `radius`; `continuous` smooths the corner curvature.
    static Path roundedRect(Rect bounds, double radius, bool continuous = true);
    static Path unevenRoundedRect(Rect bounds, double topLeading, double bottomLeading, double bottomTrailing,
                                  double topTrailing);

    void moveTo(Point point);
    void lineTo(Point point);
    void quadTo(Point to, Point control);
    void cubicTo(Point to, Point c1, Point c2);
    void addArc(Point center, double radius, Angle start, Angle end, bool clockwise = true);
    void addEllipse(Rect bounds);
    void addRect(Rect bounds);
    void addRoundedRect(Rect bounds, double radius);
    void addLines(const std::vector<Point>& points);
    void addPath(const Path& other);
    void closeSubpath();

    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }

private:
    std::vector<Element> m_elements;
};

} // namespace tarvik::views
