/*
 * Builds vector outlines and turns them into views that fill or stroke them. A Path collects
 * drawing commands, and a Shape wraps a function that makes a Path for a given rectangle, plus an
 * inset and a trim range. The inset is applied when the outline is made, the trim only when it is
 * drawn, and rotation() and offset() depend on that split. The fill and stroke calls copy the
 * shape into a primitive, whose draw() makes the outline for the presented rectangle, trims it and
 * paints it. Colours and gradients use a simpler primitive that fills its rectangle.
 */
#include "TarvikViews/Shape.hpp"

#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tarvik::views {

// ---- paths ----

namespace {
// Copies the values in order without a bounds check, so v must have room for the longest lists
// used below, the six numbers of a cubic or an arc.
Path::Element element(Path::Op op, std::initializer_list<double> values)
{
    Path::Element made{op};
    int i = 0;
    for (double value : values)
        made.v[i++] = value;
    return made;
}
constexpr double kappa = 0.5522847498307936; // cubic control distance of a quarter circle
} // namespace

void Path::moveTo(Point point)
{
    m_elements.push_back(element(Op::move, {point.x, point.y}));
}
void Path::lineTo(Point point)
{
    m_elements.push_back(element(Op::line, {point.x, point.y}));
}
// The end point is stored ahead of the control point, here and in cubicTo(). Whatever reads the
// elements has to keep to that order, which is the reverse of QPainterPath's own calls.
void Path::quadTo(Point to, Point control)
{
    m_elements.push_back(element(Op::quad, {to.x, to.y, control.x, control.y}));
}
void Path::cubicTo(Point to, Point c1, Point c2)
{
    m_elements.push_back(element(Op::cubic, {to.x, to.y, c1.x, c1.y, c2.x, c2.y}));
}
void Path::addArc(Point center, double radius, Angle start, Angle end, bool clockwise)
{
    // The direction is stored as a number, 1 for clockwise and 0 otherwise, so that an arc fits
    // the same list of doubles as the other elements.
    m_elements.push_back(
        element(Op::arc, {center.x, center.y, radius, start.radians, end.radians, clockwise ? 1.0 : 0.0}));
}
void Path::closeSubpath()
{
    m_elements.push_back(element(Op::close, {}));
}
// The first point starts a new subpath and the rest are joined to it by lines. An empty list adds
// nothing, and the outline is left open unless the caller closes it.
void Path::addLines(const std::vector<Point>& points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            moveTo(points[i]);
        else
            lineTo(points[i]);
    }
}
void Path::addPath(const Path& other)
{
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
}

// Ellipses start at their rightmost point and run clockwise on screen.
void Path::addEllipse(Rect bounds)
{
    // Each quarter is one cubic whose handles lie kappa of a radius from its ends. For bounds of
    // 20 by 10 at the origin the path starts at (20, 5), and the first quarter ends at (10, 10)
    // with handles at (20, 7.76) and (15.52, 10). A trim counts from that starting point.
    double cx = bounds.midX(), cy = bounds.midY(), rx = bounds.width / 2, ry = bounds.height / 2;
    moveTo({cx + rx, cy});
    cubicTo({cx, cy + ry}, {cx + rx, cy + ry * kappa}, {cx + rx * kappa, cy + ry});
    cubicTo({cx - rx, cy}, {cx - rx * kappa, cy + ry}, {cx - rx, cy + ry * kappa});
    cubicTo({cx, cy - ry}, {cx - rx, cy - ry * kappa}, {cx - rx * kappa, cy - ry});
    cubicTo({cx + rx, cy}, {cx + rx * kappa, cy - ry}, {cx + rx, cy - ry * kappa});
    closeSubpath();
}

void Path::addRect(Rect bounds)
{
    moveTo({bounds.x, bounds.y});
    lineTo({bounds.maxX(), bounds.y});
    lineTo({bounds.maxX(), bounds.maxY()});
    lineTo({bounds.x, bounds.maxY()});
    closeSubpath();
}

namespace {
// One corner from the end of an edge to the start of the next, turning about `corner`.
void corner(Path& path, Point from, Point cornerPoint, Point to, bool continuous)
{
    // Continuous corners pull the curve's handles towards the corner for a smoother start.
    double handle = continuous ? 0.64 : kappa;
    // Each handle lies on the line from its end of the curve to the corner point, so the curve
    // leaves both edges without a kink. From (90, 0) about (100, 0) to (100, 10), kappa puts the
    // handles at (95.52, 0) and (100, 4.48).
    Point c1{from.x + (cornerPoint.x - from.x) * handle, from.y + (cornerPoint.y - from.y) * handle};
    Point c2{to.x + (cornerPoint.x - to.x) * handle, to.y + (cornerPoint.y - to.y) * handle};
    path.cubicTo(to, c1, c2);
}

// The radii come in the order top left, bottom left, bottom right, top right, but the outline is
// walked clockwise on screen from the top edge, just after the top left corner. That start is
// where a trim begins to count.
Path roundedPath(Rect bounds, double tl, double bl, double br, double tr, bool continuous)
{
    // No corner may take more than half the shorter side, so two corners on one edge can meet but
    // not overlap. In a 100 by 40 box a continuous radius of 10 reaches 12.5 along the edge, while
    // one of 30 would reach 37.5 and is held to 20. Negative radii count as zero.
    double limit = std::min(bounds.width, bounds.height) / 2;
    double grow = continuous ? 1.25 : 1.0; // continuous corners start further along the edge
    auto reach = [&](double radius) { return std::min(std::max(radius, 0.0) * grow, limit); };
    double topLeading = reach(tl), bottomLeading = reach(bl), bottomTrailing = reach(br), topTrailing = reach(tr);
    Path path;
    path.moveTo({bounds.x + topLeading, bounds.y});
    path.lineTo({bounds.maxX() - topTrailing, bounds.y});
    // With no reach the line has already arrived at the sharp corner, so the curve is left out.
    if (topTrailing > 0)
        corner(path, {bounds.maxX() - topTrailing, bounds.y}, {bounds.maxX(), bounds.y},
               {bounds.maxX(), bounds.y + topTrailing}, continuous);
    path.lineTo({bounds.maxX(), bounds.maxY() - bottomTrailing});
    if (bottomTrailing > 0)
        corner(path, {bounds.maxX(), bounds.maxY() - bottomTrailing}, {bounds.maxX(), bounds.maxY()},
               {bounds.maxX() - bottomTrailing, bounds.maxY()}, continuous);
    path.lineTo({bounds.x + bottomLeading, bounds.maxY()});
    if (bottomLeading > 0)
        corner(path, {bounds.x + bottomLeading, bounds.maxY()}, {bounds.x, bounds.maxY()},
               {bounds.x, bounds.maxY() - bottomLeading}, continuous);
    path.lineTo({bounds.x, bounds.y + topLeading});
    if (topLeading > 0)
        corner(path, {bounds.x, bounds.y + topLeading}, {bounds.x, bounds.y}, {bounds.x + topLeading, bounds.y},
               continuous);
    path.closeSubpath();
    return path;
}
} // namespace

void Path::addRoundedRect(Rect bounds, double radius)
{
    addPath(roundedPath(bounds, radius, radius, radius, radius, false));
}

Path Path::rect(Rect bounds)
{
    Path path;
    path.addRect(bounds);
    return path;
}
Path Path::ellipse(Rect bounds)
{
    Path path;
    path.addEllipse(bounds);
    return path;
}
Path Path::roundedRect(Rect bounds, double radius, bool continuous)
{
    return roundedPath(bounds, radius, radius, radius, radius, continuous);
}
Path Path::unevenRoundedRect(Rect bounds, double tl, double bl, double br, double tr)
{
    return roundedPath(bounds, tl, bl, br, tr, true);
}

// ---- shapes ----

Shape::Shape(std::function<Path(Rect)> path) : m_path(std::make_shared<std::function<Path(Rect)>>(std::move(path)))
{
    // A shape is usable as a view without a call to fill(), so it carries a filled primitive of
    // its own. That primitive holds a copy of the shape, taken before this assignment, so the two
    // don't own each other in a circle.
    m_primitive = fill().primitive();
}

// Gives the whole outline with the inset applied but not the trim. Callers that need the trimmed
// part have to cut it themselves, as draw() does.
Path Shape::path(Rect rect) const
{
    Rect insetRect = m_inset != 0 ? rect.insetBy(m_inset, m_inset) : rect;
    return (*m_path)(insetRect);
}

Shape Shape::trim(double from, double to) const
{
    Shape shape = *this;
    // Trims nest: the new fractions count within the range already kept. Trimming to 0.5–1 and
    // then to 0–0.5 leaves 0.5–0.75 of the outline.
    double span = m_trimTo - m_trimFrom;
    shape.m_trimFrom = m_trimFrom + span * std::clamp(from, 0.0, 1.0);
    shape.m_trimTo = m_trimFrom + span * std::clamp(to, 0.0, 1.0);
    // The primitive copied from this shape still holds the old settings, so it is rebuilt after
    // the change. inset() does the same.
    shape.m_primitive = shape.fill().primitive();
    return shape;
}

Shape Shape::inset(double amount) const
{
    Shape shape = *this;
    shape.m_inset += amount;
    shape.m_primitive = shape.fill().primitive();
    return shape;
}

Shape Shape::rotation(Angle angle, UnitPoint anchor) const
{
    Shape inner = *this;
    // The trim is applied to the outline when it is drawn, so the turned shape takes it over: the
    // same share of the turned outline is the turned share of the outline.
    inner.m_trimFrom = 0;
    // The range is handed to the new shape in the return statement, and leaving it on the inner
    // one as well would keep it in two places. The inset stays with the inner shape, whose path()
    // applies it before the turn.
    inner.m_trimTo = 1;
    Shape turned([inner, angle, anchor](Rect bounds) {
        QTransform transform;
        double ax = bounds.x + anchor.x * bounds.width, ay = bounds.y + anchor.y * bounds.height;
        // Qt applies the last of these steps to a point first: the anchor is moved to the origin,
        // the outline is turned, and the anchor is moved back. In a 40 by 20 box at the origin an
        // anchor of (0.5, 0.5) is the point (20, 10).
        transform.translate(ax, ay);
        transform.rotateRadians(angle.radians);
        transform.translate(-ax, -ay);
        Path path;
        QPainterPath turned = transform.map(detail::toQPath(inner.path(bounds)));
        for (int i = 0; i < turned.elementCount(); ++i) {
            auto element = turned.elementAt(i);
            if (element.isMoveTo())
                path.moveTo({element.x, element.y});
            else if (element.isLineTo())
                path.lineTo({element.x, element.y});
            else if (element.isCurveTo()) {
                // QPainterPath spreads a curve over three elements: the first handle, the second
                // handle and the end point. All three are read at once and the two extra ones
                // skipped, or they would be visited again as elements of their own.
                auto c2 = turned.elementAt(i + 1), to = turned.elementAt(i + 2);
                path.cubicTo({to.x, to.y}, {element.x, element.y}, {c2.x, c2.y});
                i += 2;
            }
        }
        return path;
    });
    return turned.trim(m_trimFrom, m_trimTo);
}

Shape Shape::offset(double x, double y) const
{
    Shape inner = *this;
    inner.m_trimFrom = 0;
    inner.m_trimTo = 1;
    // The rectangle is moved rather than the finished outline, so the shape's function sees the
    // shifted bounds. The trim passes to the outer shape as in rotation().
    return Shape([inner, x, y](Rect bounds) { return inner.path(bounds.offsetBy(x, y)); }).trim(m_trimFrom, m_trimTo);
}

Shape Rectangle()
{
    return Shape([](Rect bounds) { return Path::rect(bounds); });
}
Shape RoundedRectangle(double cornerRadius, bool continuous)
{
    return Shape(
        [cornerRadius, continuous](Rect bounds) { return Path::roundedRect(bounds, cornerRadius, continuous); });
}
Shape UnevenRoundedRectangle(double tl, double bl, double br, double tr)
{
    return Shape([=](Rect bounds) { return Path::unevenRoundedRect(bounds, tl, bl, br, tr); });
}
Shape Capsule()
{
    return Shape(
        [](Rect bounds) { return Path::roundedRect(bounds, std::min(bounds.width, bounds.height) / 2, false); });
}
Shape Circle()
{
    return Shape([](Rect bounds) {
        // The circle takes the shorter side as its diameter and is centred on the longer one. In a
        // 100 by 40 box it is 40 across and starts at x = 30.
        double diameter = std::min(bounds.width, bounds.height);
        return Path::ellipse({bounds.midX() - diameter / 2, bounds.midY() - diameter / 2, diameter, diameter});
    });
}
Shape Ellipse()
{
    return Shape([](Rect bounds) { return Path::ellipse(bounds); });
}
Shape CustomShape(std::function<Path(Rect)> path)
{
    return Shape(std::move(path));
}

namespace detail {

// The part of a path between two fractions of its length, following the path's own direction.
QPainterPath trimmed(const QPainterPath& path, double from, double to)
{
    // The full range returns the path untouched, curves included. Anything less is cut from the
    // flattened outline, so the result is made of short straight lines.
    if (from <= 0 && to >= 1)
        return path;
    QPainterPath out;
    if (to <= from)
        return out;
    auto polygons = path.toSubpathPolygons();
    double total = 0;
    for (auto& poly : polygons) {
        for (int i = 1; i < poly.size(); ++i)
            total += QLineF(poly[i - 1], poly[i]).length();
    }
    // The range is turned into distances along all subpaths laid end to end. For a closed 10 by 10
    // square, 0.25 to 0.5 becomes 10 to 20, which is exactly its second edge.
    double start = from * total, end = to * total, walked = 0;
    for (auto& poly : polygons) {
        // Each subpath begins a run of its own, so no line is drawn across the gap between two of
        // them.
        bool open = false;
        for (int i = 1; i < poly.size(); ++i) {
            QLineF seg(poly[i - 1], poly[i]);
            double len = seg.length();
            double segmentStart = walked, segmentEnd = walked + len;
            walked = segmentEnd;
            if (segmentEnd <= start || segmentStart >= end || len <= 0) {
                open = false;
                continue;
            }
            // These are the parts of this segment where the range begins and ends. They stay at 0
            // and 1 except in the segments that hold the cut points. The division relies on zero
            // lengths having been skipped above.
            double t0 = std::max(0.0, (start - segmentStart) / len), t1 = std::min(1.0, (end - segmentStart) / len);
            if (!open) {
                out.moveTo(seg.pointAt(t0));
                open = true;
            }
            out.lineTo(seg.pointAt(t1));
        }
    }
    return out;
}

namespace {

struct ShapePrimitive final : Primitive {
    enum class Mode { fill, stroke, strokeBorder };
    Shape shape;
    Mode mode = Mode::fill;
    ShapeStyle style;
    FillStyle fillStyle;
    StrokeStyle strokeStyle;

    explicit ShapePrimitive(Shape drawn) : shape(std::move(drawn)) {}
    const char* kind() const override { return "Shape"; }
    Size sizeThatFits(Node&, ProposedSize proposal) const override
    {
        // A shape has no size of its own: it takes what is proposed and falls back to 10 in a
        // direction left open.
        return {proposal.width.value_or(10), proposal.height.value_or(10)};
    }
    void place(Node&, Rect) const override {}
    void didUpdate(Node& node, const Primitive*) const override
    {
        // draw() asks for the same two keys again and trims by the values it gets back, not by the
        // shape's own, so the names must match in both places.
        node.animated("trimFrom", shape.trimFrom());
        node.animated("trimTo", shape.trimTo());
    }
    std::optional<bool> contains(const Node& node, Point point) const override
    {
        if (!node.frame.contains(point))
            return false;
        if (mode == Mode::fill)
            return toQPath(shape.path(node.frame)).contains(QPointF(point.x, point.y));
        // A stroked shape is its line, not the area inside it: an outline drawn over a field
        // leaves the field's inside to the field.
        const double width = std::max(strokeStyle.lineWidth, 1.0);
        // Hit testing repeats the box draw() strokes, but from the layout frame rather than the
        // presented one. Lines thinner than one point are tested as one point wide so that they
        // can still be hit.
        const Rect box = mode == Mode::strokeBorder ? node.frame.insetBy(width / 2, width / 2) : node.frame;
        QPainterPathStroker line;
        line.setWidth(width);
        return line.createStroke(toQPath(shape.path(box))).contains(QPointF(point.x, point.y));
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        double from = node.animated("trimFrom", shape.trimFrom());
        double to = node.animated("trimTo", shape.trimTo());
        // A line is centred on its outline, so half its width would fall outside the bounds. A
        // border 4 wide is drawn on a box 2 further in and ends exactly at the edge. The brush is
        // still made for the full bounds.
        Rect box = mode == Mode::strokeBorder ? bounds.insetBy(strokeStyle.lineWidth / 2, strokeStyle.lineWidth / 2)
                                              : bounds;
        QPainterPath path = trimmed(toQPath(shape.path(box)), from, to);
        QPainter& qt = painter.qt();
        QBrush brush = toBrush(style, node.env, bounds);
        if (mode == Mode::fill) {
            // Set after trimming, because a trimmed outline is a new path that does not carry over
            // the rule of the one it was cut from.
            path.setFillRule(fillStyle.eoFill ? Qt::OddEvenFill : Qt::WindingFill);
            qt.save();
            qt.setRenderHint(QPainter::Antialiasing, fillStyle.antialiased);
            qt.fillPath(path, brush);
            qt.restore();
        } else {
            qt.strokePath(path, toQPen(strokeStyle, brush));
        }
    }
};

} // namespace
} // namespace detail

View Shape::fill(ShapeStyle style, FillStyle fillStyle) const
{
    auto primitive = std::make_shared<detail::ShapePrimitive>(*this);
    primitive->style = std::move(style);
    primitive->fillStyle = fillStyle;
    return View(primitive);
}

View Shape::stroke(ShapeStyle style, StrokeStyle stroke) const
{
    auto primitive = std::make_shared<detail::ShapePrimitive>(*this);
    primitive->mode = detail::ShapePrimitive::Mode::stroke;
    primitive->style = std::move(style);
    primitive->strokeStyle = std::move(stroke);
    return View(primitive);
}

View Shape::strokeBorder(ShapeStyle style, StrokeStyle stroke) const
{
    auto primitive = std::make_shared<detail::ShapePrimitive>(*this);
    primitive->mode = detail::ShapePrimitive::Mode::strokeBorder;
    primitive->style = std::move(style);
    primitive->strokeStyle = std::move(stroke);
    return View(primitive);
}

namespace detail {
namespace {
// Fills its whole rectangle with one style, and serves the colour and gradient constructors of
// View alike.
struct ColorPrimitive final : Primitive {
    ShapeStyle style;
    const char* kind() const override { return "Color"; }
    Size sizeThatFits(Node&, ProposedSize proposal) const override
    {
        return {proposal.width.value_or(10), proposal.height.value_or(10)};
    }
    void place(Node&, Rect) const override {}
    std::optional<bool> contains(const Node& node, Point point) const override
    {
        // A fully transparent colour lets the point through to what lies behind. Only plain
        // colours are tested, so a gradient takes the point even where its stops are clear.
        if (style.kind() == ShapeStyle::Kind::color && style.color().a == 0)
            return false;
        return node.frame.contains(point);
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        painter.qt().fillRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height),
                              toBrush(style, node.env, bounds));
    }
};
} // namespace
} // namespace detail

View::View(Color color)
{
    auto primitive = std::make_shared<detail::ColorPrimitive>();
    primitive->style = color;
    m_primitive = primitive;
}

View::View(LinearGradient gradient)
{
    auto primitive = std::make_shared<detail::ColorPrimitive>();
    primitive->style = std::move(gradient);
    m_primitive = primitive;
}

View::View(RadialGradient gradient)
{
    auto primitive = std::make_shared<detail::ColorPrimitive>();
    primitive->style = std::move(gradient);
    m_primitive = primitive;
}

View::View(AngularGradient gradient)
{
    auto primitive = std::make_shared<detail::ColorPrimitive>();
    primitive->style = std::move(gradient);
    m_primitive = primitive;
}

} // namespace tarvik::views
