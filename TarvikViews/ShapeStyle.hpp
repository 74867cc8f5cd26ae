#pragma once

#include "TarvikViews/Color.hpp"
#include "TarvikViews/Geometry.hpp"

#include <vector>

namespace tarvik::views {

struct Gradient {
    struct Stop {
        Color color = {};
        double location = 0;
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    std::vector<Stop> stops = {};
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

struct LinearGradient {
    Gradient gradient = {};
    UnitPoint startPoint = UnitPoint::top();
    UnitPoint endPoint = UnitPoint::bottom();
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// What fills or strokes a shape: a colour, a linear gradient, or the inherited foreground style.
class ShapeStyle {
public:
    enum class Kind { foreground, color, gradient };

    ShapeStyle() = default;
    ShapeStyle(Color color) : m_kind(Kind::color), m_color(color) {}
    ShapeStyle(LinearGradient gradient) : m_kind(Kind::gradient), m_gradient(std::move(gradient)) {}
    static ShapeStyle foreground() { return {}; }

    Kind kind() const { return m_kind; }
    const Color& color() const { return m_color; }
    const LinearGradient& gradient() const { return m_gradient; }
    friend bool operator==(const ShapeStyle&, const ShapeStyle&) = default;

private:
    Kind m_kind = Kind::foreground;
    Color m_color;
    LinearGradient m_gradient;
};

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash = {};
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

struct FillStyle {
    bool eoFill = false;
    bool antialiased = true;
    friend bool operator==(const FillStyle&, const FillStyle&) = default;
};

enum class BlendMode {
    normal,
    multiply,
    screen,
    overlay,
    darken,
    lighten,
    colorDodge,
    colorBurn,
    softLight,
    hardLight,
    difference,
    exclusion,
    clear,
    copy,
    sourceIn,
    sourceOut,
    sourceAtop,
    destinationOver,
    destinationIn,
    destinationOut,
    plusLighter
};

} // namespace tarvik::views
