/*
 * Supplies the plain value types that layout and drawing exchange. A parent makes a ProposedSize,
 * the child answers with a Size, an alignment guide turns that size into a distance from the
 * leading or top edge, and the outcome is a Rect whose y grows downwards. Nothing here owns a
 * resource or shares mutable state, so the values can be copied freely. Equality is member by
 * member except for the alignment guides, which compare by id alone.
 */
#pragma once

#include <cmath>
#include <limits>
#include <optional>

namespace tarvik::views {

// Stands for an unbounded offer or limit. Subtracting it from itself gives NaN, so check for it
// before taking differences of two lengths that may both be unbounded.
inline constexpr double infinity = std::numeric_limits<double>::infinity();

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    Size size() const { return {width, height}; }
    Point origin() const { return {x, y}; }
    // The minimum edges belong to the rectangle and the maximum edges do not, so neighbours never
    // both claim a point: {0, 0, 10, 10} contains (0, 0) but not (10, 5). A rectangle of zero
    // width or height contains nothing.
    bool contains(Point point) const { return point.x >= x && point.x < maxX() && point.y >= y && point.y < maxY(); }
    // Each side moves in, so the lengths shrink by twice the inset: width 20 with dx 3 leaves 14.
    // Nothing is clamped, so a dx above half the width gives a negative width, and a negative dx
    // grows the rectangle.
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    bool intersects(const Rect& other) const
    {
        // Strict comparisons keep rectangles that merely touch from intersecting: for {0, 0, 10,
        // 10} and {10, 0, 5, 5} the test 10 < 10 fails.
        return x < other.maxX() && other.x < maxX() && y < other.maxY() && other.y < maxY();
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Edges for padding and safe areas; combine with |.
enum class Edge : unsigned {
    // Each side has a bit of its own, so the combined values are unions: horizontal is 2 | 8 = 10
    // and vertical is 1 | 4 = 5.
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = 2 | 8,
    vertical = 1 | 4,
    all = 15
};
inline constexpr Edge operator|(Edge left, Edge right)
{
    return Edge(unsigned(left) | unsigned(right));
}
// One shared bit is enough, so a combined `edge` matches when the set has just one of its sides:
// leading against horizontal gives 2 & 10 = 2, which is true.
inline constexpr bool contains(Edge set, Edge edge)
{
    return (unsigned(set) & unsigned(edge)) != 0;
}

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A size a parent offers: nullopt on an axis asks for the child's ideal size there.
struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;

    static ProposedSize unspecified() { return {}; }
    // An offer of zero draws out a child's smallest size and an infinite one its largest; stacks
    // subtract the two to learn how far a child can stretch.
    static ProposedSize zero() { return {0.0, 0.0}; }
    static ProposedSize infinite() { return {infinity, infinity}; }
    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

// Size of a laid-out view as alignment guides see it.
struct ViewDimensions {
    double width = 0;
    double height = 0;
};

// A horizontal alignment guide: a built-in one, or a custom one (ids from 100 up) with its
// default value.
struct HorizontalAlignment {
    int id = 1;
    // Null for the built-in guides, whose value follows from the id.
    double (*defaultValue)(ViewDimensions) = nullptr;

    static const HorizontalAlignment leading;
    static const HorizontalAlignment center;
    static const HorizontalAlignment trailing;

    double value(ViewDimensions dimensions) const
    {
        if (defaultValue)
            return defaultValue(dimensions);
        // For a width of 80 the ids 0, 1 and 2 give 0, 40 and 80. An id outside that range with no
        // function of its own falls back to the centre.
        return id == 0 ? 0 : id == 2 ? dimensions.width : dimensions.width / 2;
    }
    friend bool operator==(const HorizontalAlignment& left, const HorizontalAlignment& right)
    {
        // The function is ignored here, so two custom guides need different ids to be told apart.
        return left.id == right.id;
    }
};
// Defined after the struct because a constexpr object of a class needs that class to be complete.
inline constexpr HorizontalAlignment HorizontalAlignment::leading{0};
inline constexpr HorizontalAlignment HorizontalAlignment::center{1};
inline constexpr HorizontalAlignment HorizontalAlignment::trailing{2};

struct VerticalAlignment {
    int id = 1;
    double (*defaultValue)(ViewDimensions) = nullptr;

    static const VerticalAlignment top;
    static const VerticalAlignment center;
    static const VerticalAlignment bottom;
    static const VerticalAlignment firstTextBaseline;
    static const VerticalAlignment lastTextBaseline;

    double value(ViewDimensions dimensions) const
    {
        if (defaultValue)
            return defaultValue(dimensions);
        // Without a child to ask, both baselines fall back to the bottom edge: at height 20, top
        // gives 0, center 10, and the other three 20.
        return id == 0 ? 0 : (id == 2 || id == 3 || id == 4) ? dimensions.height : dimensions.height / 2;
    }
    friend bool operator==(const VerticalAlignment& left, const VerticalAlignment& right)
    {
        return left.id == right.id;
    }
};
inline constexpr VerticalAlignment VerticalAlignment::top{0};
inline constexpr VerticalAlignment VerticalAlignment::center{1};
inline constexpr VerticalAlignment VerticalAlignment::bottom{2};
inline constexpr VerticalAlignment VerticalAlignment::firstTextBaseline{3};
inline constexpr VerticalAlignment VerticalAlignment::lastTextBaseline{4};

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    static const Alignment center, leading, trailing, top, bottom;
    static const Alignment topLeading, topTrailing, bottomLeading, bottomTrailing;
    friend bool operator==(const Alignment&, const Alignment&) = default;
};
inline constexpr Alignment Alignment::center{HorizontalAlignment::center, VerticalAlignment::center};
inline constexpr Alignment Alignment::leading{HorizontalAlignment::leading, VerticalAlignment::center};
inline constexpr Alignment Alignment::trailing{HorizontalAlignment::trailing, VerticalAlignment::center};
inline constexpr Alignment Alignment::top{HorizontalAlignment::center, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottom{HorizontalAlignment::center, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::topLeading{HorizontalAlignment::leading, VerticalAlignment::top};
inline constexpr Alignment Alignment::topTrailing{HorizontalAlignment::trailing, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottomLeading{HorizontalAlignment::leading, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::bottomTrailing{HorizontalAlignment::trailing, VerticalAlignment::bottom};

// A point relative to a rectangle (0,0 top-left, 1,1 bottom-right).
struct UnitPoint {
    double x = 0.5;
    double y = 0.5;
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

struct Angle {
    double radians = 0;
    // Converts on construction, so 180 is stored as pi and code that reads `radians` needs no
    // conversion.
    static constexpr Angle degrees(double value) { return {value * 3.14159265358979323846 / 180.0}; }
    static constexpr Angle fromRadians(double value) { return {value}; }
    double degreesValue() const { return radians * 180.0 / 3.14159265358979323846; }
    friend bool operator==(const Angle&, const Angle&) = default;
};

} // namespace tarvik::views
