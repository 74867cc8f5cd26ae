/*
 * Builds vector paths, wraps them as resizable shapes and draws them as views. A Shape holds a
 * function from rectangle to Path plus inset and trim values; fill, stroke and strokeBorder copy
 * it into a ShapePrimitive, which asks for the path only when drawing or hit testing, with the
 * rectangle known by then. Inset is applied while the path is made, trim afterwards on the
 * finished QPainterPath. Plain colours and gradients use a simpler primitive that fills its
 * rectangle.
 */
#include "TarvikViews/Shape.hpp"

#include "TarvikViews/Internal/Graph.hpp"
#include "TarvikViews/Internal/Painter.hpp"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tarvik::views {

// ---- paths ----

namespace {
// Packs the operands into the element's fixed array in the order given, so callers and readers of
// an op must agree on that order.
Path::Element element(Path::Op op, std::initializer_list<double> values)
{
    Path::Element e{op};
    int i = 0;
    for (double v : values)
        e.v[i++] = v;
    return e;
}
constexpr double kappa = 0.5522847498307936; // cubic control distance of a quarter circle
} // namespace

void Path::moveTo(Point p)
{
    m_elements.push_back(element(Op::move, {p.x, p.y}));
}
void Path::lineTo(Point p)
{
    m_elements.push_back(element(Op::line, {p.x, p.y}));
}
// Curves store the end point first and the control points after it, unlike QPainterPath, which
// takes the controls first.
void Path::quadTo(Point to, Point c)
{
    m_elements.push_back(element(Op::quad, {to.x, to.y, c.x, c.y}));
}
void Path::cubicTo(Point to, Point c1, Point c2)
{
    m_elements.push_back(element(Op::cubic, {to.x, to.y, c1.x, c1.y, c2.x, c2.y}));
}
// All operands share one array of doubles, so the direction is stored as 1 or 0.
void Path::addArc(Point c, double r, Angle start, Angle end, bool clockwise)
{
    m_elements.push_back(element(Op::arc, {c.x, c.y, r, start.radians, end.radians, clockwise ? 1.0 : 0.0}));
}
void Path::closeSubpath()
{
    m_elements.push_back(element(Op::close, {}));
}
void Path::addLines(const std::vector<Point>& points)
{
    // The first point starts a new subpath and nothing closes it; an empty list adds nothing.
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
void Path::addEllipse(Rect r)
{
    double cx = r.midX(), cy = r.midY(), rx = r.width / 2, ry = r.height / 2;
    moveTo({cx + rx, cy});
    cubicTo({cx, cy + ry}, {cx + rx, cy + ry * kappa}, {cx + rx * kappa, cy + ry});
    cubicTo({cx - rx, cy}, {cx - rx * kappa, cy + ry}, {cx - rx, cy + ry * kappa});
    cubicTo({cx, cy - ry}, {cx - rx, cy - ry * kappa}, {cx - rx * kappa, cy - ry});
    cubicTo({cx + rx, cy}, {cx + rx * kappa, cy - ry}, {cx + rx, cy - ry * kappa});
    closeSubpath();
}

// Starts at the top left and runs clockwise on screen, the same direction as the ellipse, which
// decides where a trim begins and how windings add up.
void Path::addRect(Rect r)
{
    moveTo({r.x, r.y});
    lineTo({r.maxX(), r.y});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.x, r.maxY()});
    closeSubpath();
}

namespace {
// One corner from the end of an edge to the start of the next, turning about `corner`.
void corner(Path& p, Point from, Point cornerPoint, Point to, bool continuous)
{
    // Continuous corners pull the curve's handles towards the corner for a smoother start.
    double k = continuous ? 0.64 : kappa;
    // Both handles lie on the edges, k of the way to the corner. With a reach of 10 that is about
    // 5.5 along for a circular corner and 6.4 for a continuous one.
    Point c1{from.x + (cornerPoint.x - from.x) * k, from.y + (cornerPoint.y - from.y) * k};
    Point c2{to.x + (cornerPoint.x - to.x) * k, to.y + (cornerPoint.y - to.y) * k};
    p.cubicTo(to, c1, c2);
}

// Radii come in as top left, bottom left, bottom right, top right, but the outline runs clockwise
// from the end of the top left corner. A zero radius skips its curve, and the lines then meet in
// the sharp corner.
Path roundedPath(Rect r, double tl, double bl, double br, double tr, bool continuous)
{
    double limit = std::min(r.width, r.height) / 2;
    double grow = continuous ? 1.25 : 1.0; // continuous corners start further along the edge
    // Negative radii count as 0, and half the shorter side is the most a corner may take, so
    // neighbours cannot overlap. A continuous radius of 10 reaches 12.5 along the edge, but only 8
    // in a rectangle 16 high and 40 wide.
    auto reach = [&](double radius) { return std::min(std::max(radius, 0.0) * grow, limit); };
    double a = reach(tl), b = reach(bl), c = reach(br), d = reach(tr);
    Path p;
    p.moveTo({r.x + a, r.y});
    p.lineTo({r.maxX() - d, r.y});
    if (d > 0)
        corner(p, {r.maxX() - d, r.y}, {r.maxX(), r.y}, {r.maxX(), r.y + d}, continuous);
    p.lineTo({r.maxX(), r.maxY() - c});
    if (c > 0)
        corner(p, {r.maxX(), r.maxY() - c}, {r.maxX(), r.maxY()}, {r.maxX() - c, r.maxY()}, continuous);
    p.lineTo({r.x + b, r.maxY()});
    if (b > 0)
        corner(p, {r.x + b, r.maxY()}, {r.x, r.maxY()}, {r.x, r.maxY() - b}, continuous);
    p.lineTo({r.x, r.y + a});
    if (a > 0)
        corner(p, {r.x, r.y + a}, {r.x, r.y}, {r.x + a, r.y}, continuous);
    p.closeSubpath();
    return p;
}
} // namespace

void Path::addRoundedRect(Rect r, double radius)
{
    addPath(roundedPath(r, radius, radius, radius, radius, false));
}

Path Path::rect(Rect r)
{
    Path p;
    p.addRect(r);
    return p;
}
Path Path::ellipse(Rect r)
{
    Path p;
    p.addEllipse(r);
    return p;
}
Path Path::roundedRect(Rect r, double radius, bool continuous)
{
    return roundedPath(r, radius, radius, radius, radius, continuous);
}
Path Path::unevenRoundedRect(Rect r, double tl, double bl, double br, double tr)
{
    return roundedPath(r, tl, bl, br, tr, true);
}

// ---- shapes ----

Shape::Shape(std::function<Path(Rect)> path) : m_path(std::make_shared<std::function<Path(Rect)>>(std::move(path)))
{
    // Gives the shape a default fill, so it can be used as a view without calling fill or stroke.
    m_primitive = fill().primitive();
}

// Applies the inset but not the trim, which acts on the length of the finished path in the
// primitive's draw.
Path Shape::path(Rect rect) const
{
    Rect r = m_inset != 0 ? rect.insetBy(m_inset, m_inset) : rect;
    return (*m_path)(r);
}

// Trims nest: the fractions are taken of the part already kept. Trimming to 0.5 and 1, then to 0
// and 0.5, leaves 0.5 to 0.75.
Shape Shape::trim(double from, double to) const
{
    Shape s = *this;
    double span = m_trimTo - m_trimFrom;
    s.m_trimFrom = m_trimFrom + span * std::clamp(from, 0.0, 1.0);
    s.m_trimTo = m_trimFrom + span * std::clamp(to, 0.0, 1.0);
    // The primitive holds its own copy of the shape, so it has to be rebuilt after the fields
    // change or it would go on drawing the old ones.
    s.m_primitive = s.fill().primitive();
    return s;
}

// Insets add up over repeated calls; a negative amount enlarges the rectangle.
Shape Shape::inset(double amount) const
{
    Shape s = *this;
    s.m_inset += amount;
    s.m_primitive = s.fill().primitive();
    return s;
}

Shape Shape::rotation(Angle angle, UnitPoint anchor) const
{
    Shape inner = *this;
    return Shape([inner, angle, anchor](Rect r) {
        QTransform t;
        // The anchor is a fraction of the rectangle, so (0.5, 0.5) turns the shape about its
        // centre at whatever size it is given.
        double ax = r.x + anchor.x * r.width, ay = r.y + anchor.y * r.height;
        // Read from the bottom up as applied to a point: the anchor goes to the origin, the turn
        // happens there, and the last step moves it back.
        t.translate(ax, ay);
        t.rotateRadians(angle.radians);
        t.translate(-ax, -ay);
        Path p;
        QPainterPath q = t.map(detail::toQPath(inner.path(r)));
        for (int i = 0; i < q.elementCount(); ++i) {
            auto e = q.elementAt(i);
            if (e.isMoveTo())
                p.moveTo({e.x, e.y});
            else if (e.isLineTo())
                p.lineTo({e.x, e.y});
            else if (e.isCurveTo()) {
                // QPainterPath keeps a cubic as three elements: first control, second control, end
                // point. The two after the first are read here and then skipped, while cubicTo
                // wants the end point first.
                auto c2 = q.elementAt(i + 1), to = q.elementAt(i + 2);
                p.cubicTo({to.x, to.y}, {e.x, e.y}, {c2.x, c2.y});
                i += 2;
            }
        }
        return p;
    });
}

// Only the rectangle given to the path moves; the view's layout frame stays where it was.
Shape Shape::offset(double x, double y) const
{
    Shape inner = *this;
    return Shape([inner, x, y](Rect r) { return inner.path(r.offsetBy(x, y)); });
}

Shape Rectangle()
{
    return Shape([](Rect r) { return Path::rect(r); });
}
Shape RoundedRectangle(double cornerRadius, bool continuous)
{
    return Shape([cornerRadius, continuous](Rect r) { return Path::roundedRect(r, cornerRadius, continuous); });
}
Shape UnevenRoundedRectangle(double tl, double bl, double br, double tr)
{
    return Shape([=](Rect r) { return Path::unevenRoundedRect(r, tl, bl, br, tr); });
}
Shape Capsule()
{
    return Shape([](Rect r) { return Path::roundedRect(r, std::min(r.width, r.height) / 2, false); });
}
Shape Circle()
{
    return Shape([](Rect r) {
        // The largest circle that fits, centred: in a rectangle of 100 by 40 it is 40 across and
        // starts 30 in.
        double d = std::min(r.width, r.height);
        return Path::ellipse({r.midX() - d / 2, r.midY() - d / 2, d, d});
    });
}
Shape Ellipse()
{
    return Shape([](Rect r) { return Path::ellipse(r); });
}
Shape CustomShape(std::function<Path(Rect)> path)
{
    return Shape(std::move(path));
}

namespace detail {

// The part of a path between two fractions of its length, following the path's own direction.
QPainterPath trimmed(const QPainterPath& path, double from, double to)
{
    // The untrimmed case returns the path with its curves intact; below this point curves are
    // flattened into line segments.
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
    // Lengths run on across subpaths, so a trim covers the path as a whole. With two segments of
    // 10 and a trim from 0.25 to 0.75, start is 5 and end is 15: the second half of the first
    // segment and the first half of the second remain.
    double start = from * total, end = to * total, walked = 0;
    for (auto& poly : polygons) {
        bool open = false;
        for (int i = 1; i < poly.size(); ++i) {
            QLineF seg(poly[i - 1], poly[i]);
            double len = seg.length();
            double a = walked, b = walked + len;
            walked = b;
            // Segments outside the range are skipped, and so are those without length, which would
            // divide by zero below.
            if (b <= start || a >= end || len <= 0) {
                open = false;
                continue;
            }
            double t0 = std::max(0.0, (start - a) / len), t1 = std::min(1.0, (end - a) / len);
            // One moveTo serves a run of kept segments, so they stay joined for stroking. Each
            // polygon starts closed, so separate subpaths are not connected.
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

    explicit ShapePrimitive(Shape s) : shape(std::move(s)) {}
    const char* kind() const override { return "Shape"; }
    // A shape takes the size it is offered and falls back to 10 on a side with no proposal.
    Size sizeThatFits(Node&, ProposedSize p) const override { return {p.width.value_or(10), p.height.value_or(10)}; }
    void place(Node&, Rect) const override {}
    // Passes the new trim values to the node on update, under the same names that draw uses to
    // read them.
    void didUpdate(Node& node, const Primitive*) const override
    {
        node.animated("trimFrom", shape.trimFrom());
        node.animated("trimTo", shape.trimTo());
    }
    // Nothing outside the frame counts as a hit, even where a centred stroke spills over it. Tests
    // use the laid-out frame, not the rectangle presented in the current frame.
    std::optional<bool> contains(const Node& node, Point p) const override
    {
        if (!node.frame.contains(p))
            return false;
        if (mode == Mode::fill)
            return toQPath(shape.path(node.frame)).contains(QPointF(p.x, p.y));
        // A stroked shape is its line, not the area inside it: an outline drawn over a field
        // leaves the field's inside to the field.
        const double width = std::max(strokeStyle.lineWidth, 1.0);
        const Rect box = mode == Mode::strokeBorder ? node.frame.insetBy(width / 2, width / 2) : node.frame;
        QPainterPathStroker line;
        line.setWidth(width);
        return line.createStroke(toQPath(shape.path(box))).contains(QPointF(p.x, p.y));
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect r = painter.presented(node);
        double from = node.animated("trimFrom", shape.trimFrom());
        double to = node.animated("trimTo", shape.trimTo());
        Rect box = mode == Mode::strokeBorder ? r.insetBy(strokeStyle.lineWidth / 2, strokeStyle.lineWidth / 2) : r;
        // The trim comes last, so its fractions refer to the outline after insetting.
        QPainterPath path = trimmed(toQPath(shape.path(box)), from, to);
        QPainter& q = painter.qt();
        // Resolved over the whole presented rectangle, not the inset box, so a gradient spans the
        // same area for a fill and a border.
        QBrush brush = toBrush(style, node.env, r);
        if (mode == Mode::fill) {
            path.setFillRule(fillStyle.eoFill ? Qt::OddEvenFill : Qt::WindingFill);
            // Saved and restored so that this fill's antialiasing choice does not carry over to
            // later drawing.
            q.save();
            q.setRenderHint(QPainter::Antialiasing, fillStyle.antialiased);
            q.fillPath(path, brush);
            q.restore();
        } else {
            q.strokePath(path, toQPen(strokeStyle, brush));
        }
    }
};

} // namespace
} // namespace detail

View Shape::fill(ShapeStyle style, FillStyle fillStyle) const
{
    auto p = std::make_shared<detail::ShapePrimitive>(*this);
    p->style = std::move(style);
    p->fillStyle = fillStyle;
    return View(p);
}

View Shape::stroke(ShapeStyle style, StrokeStyle stroke) const
{
    auto p = std::make_shared<detail::ShapePrimitive>(*this);
    p->mode = detail::ShapePrimitive::Mode::stroke;
    p->style = std::move(style);
    p->strokeStyle = std::move(stroke);
    return View(p);
}

View Shape::strokeBorder(ShapeStyle style, StrokeStyle stroke) const
{
    auto p = std::make_shared<detail::ShapePrimitive>(*this);
    p->mode = detail::ShapePrimitive::Mode::strokeBorder;
    p->style = std::move(style);
    p->strokeStyle = std::move(stroke);
    return View(p);
}

namespace detail {
namespace {
struct ColorPrimitive final : Primitive {
    ShapeStyle style;
    const char* kind() const override { return "Color"; }
    Size sizeThatFits(Node&, ProposedSize p) const override { return {p.width.value_or(10), p.height.value_or(10)}; }
    void place(Node&, Rect) const override {}
    std::optional<bool> contains(const Node& node, Point p) const override
    {
        // A fully transparent plain colour lets hits through. Gradients are not examined and count
        // over their whole frame.
        if (style.kind() == ShapeStyle::Kind::color && style.color().a == 0)
            return false;
        return node.frame.contains(p);
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect r = painter.presented(node);
        painter.qt().fillRect(QRectF(r.x, r.y, r.width, r.height), toBrush(style, node.env, r));
    }
};
} // namespace
} // namespace detail

// Colours and gradients become views by assigning them to the same ShapeStyle field, so this and
// the gradient constructors below share one primitive.
View::View(Color color)
{
    auto p = std::make_shared<detail::ColorPrimitive>();
    p->style = color;
    m_primitive = p;
}

View::View(LinearGradient gradient)
{
    auto p = std::make_shared<detail::ColorPrimitive>();
    p->style = std::move(gradient);
    m_primitive = p;
}

View::View(RadialGradient gradient)
{
    auto p = std::make_shared<detail::ColorPrimitive>();
    p->style = std::move(gradient);
    m_primitive = p;
}

View::View(AngularGradient gradient)
{
    auto p = std::make_shared<detail::ColorPrimitive>();
    p->style = std::move(gradient);
    m_primitive = p;
}

} // namespace tarvik::views
