/*
 * Value types that describe how an outline is painted: its colour or gradient, pen settings, fill
 * options and blend mode. Nothing here draws. A ShapeStyle holds one paint choice and records
 * which in its kind, so a reader asks for the kind first and then calls the matching accessor. The
 * structs and ShapeStyle compare member by member, so two descriptions are equal when all their
 * parts are.
 */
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
    // Kept in the order given; nothing here sorts the stops or limits their locations.
    std::vector<Stop> stops = {};
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

struct LinearGradient {
    Gradient gradient = {};
    UnitPoint startPoint = UnitPoint::top();
    UnitPoint endPoint = UnitPoint::bottom();
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// Colours spreading out from `center`: the first stop at `startRadius`, the last at `endRadius` points.
struct RadialGradient {
    Gradient gradient = {};
    UnitPoint center = UnitPoint::center();
    double startRadius = 0;
    double endRadius = 0;
    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

// Colours sweeping round `center`, clockwise from `startAngle` to `endAngle` (a full turn by default).
struct AngularGradient {
    Gradient gradient = {};
    UnitPoint center = UnitPoint::center();
    Angle startAngle = Angle::degrees(0);
    Angle endAngle = Angle::degrees(360);
    friend bool operator==(const AngularGradient&, const AngularGradient&) = default;
};

// What fills or strokes a shape: a colour, a gradient, or the inherited foreground style.
class ShapeStyle {
public:
    // `gradient` stands for the linear one; the other two gradients have kinds of their own.
    enum class Kind { foreground, color, gradient, radialGradient, angularGradient };

    ShapeStyle() = default;
    // These constructors are implicit on purpose of use: a Color or a gradient can be passed
    // wherever a ShapeStyle is expected, as in `fill(color)`. Each sets the kind together with its
    // one member.
    ShapeStyle(Color color) : m_kind(Kind::color), m_color(color) {}
    ShapeStyle(LinearGradient gradient) : m_kind(Kind::gradient), m_gradient(std::move(gradient)) {}
    ShapeStyle(RadialGradient gradient) : m_kind(Kind::radialGradient), m_radial(std::move(gradient)) {}
    ShapeStyle(AngularGradient gradient) : m_kind(Kind::angularGradient), m_angular(std::move(gradient)) {}
    static ShapeStyle foreground() { return {}; }

    Kind kind() const { return m_kind; }
    // The accessors do not check the kind: on a gradient style this returns a default-made Color.
    const Color& color() const { return m_color; }
    const LinearGradient& gradient() const { return m_gradient; }
    const RadialGradient& radialGradient() const { return m_radial; }
    const AngularGradient& angularGradient() const { return m_angular; }
    // Compares the unused members too. They stay at their defaults, as no constructor sets them,
    // so only the kind and its own value can differ.
    friend bool operator==(const ShapeStyle&, const ShapeStyle&) = default;

private:
    Kind m_kind = Kind::foreground;
    Color m_color;
    LinearGradient m_gradient;
    RadialGradient m_radial;
    AngularGradient m_angular;
};

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    // Must stay the first member: Shape builds `StrokeStyle{lineWidth}` by position.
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
