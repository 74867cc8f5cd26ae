/*
 * Lets a callback draw freely inside a view by mapping its calls onto Qt's painter.
 * CanvasPrimitive opens a layer, fills a CanvasState with the layer's painter and bounds, and
 * passes the callback a GraphicsContext built on it. The context carries its transform, clip,
 * opacity and blend mode itself, while copies of it share one CanvasState. Each drawing call
 * applies those values through begin() and drops them through end(), so the two must stay paired.
 */
#include "TarvikViews/Canvas.hpp"

#include "TarvikViews/Internal/Graph.hpp"
#include "TarvikViews/Internal/Painter.hpp"

#include <QFontMetricsF>

namespace tarvik::views {

namespace detail {

// The painter a canvas draws through, and the canvas origin in points.
struct CanvasState {
    // This pointer and the next are borrowed from the layer being painted and keep nothing alive,
    // so a context is for use during its callback.
    QPainter* painter = nullptr;
    Painter* owner = nullptr;
    Rect bounds;
    EnvironmentValues env;

    static QTransform transformOf(const GraphicsContext& c)
    {
        // The six numbers are the affine part of the matrix in the order m11, m12, m21, m22, dx,
        // dy; setTransform writes the same order, and the two must change together.
        const double* m = c.m_transform;
        return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    static void setTransform(GraphicsContext& c, const QTransform& t)
    {
        double v[6] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
        std::copy(v, v + 6, c.m_transform);
    }
    static const QPainterPath* clipOf(const GraphicsContext& c)
    {
        // The cast relies on the clip having been stored as a QPainterPath, as setClip does; null
        // means that no clip is set.
        return static_cast<const QPainterPath*>(c.m_clip.get());
    }
    static void setClip(GraphicsContext& c, QPainterPath path)
    {
        // A new path is allocated instead of changing the old one, because copies of the context
        // may still share the earlier clip.
        c.m_clip = std::make_shared<const QPainterPath>(std::move(path));
    }

    // Applies a context's state to the painter for one drawing call.
    void begin(const GraphicsContext& c)
    {
        painter->save();
        QTransform base = painter->transform();
        QTransform origin = QTransform::fromTranslate(bounds.x, bounds.y);
        if (auto* clip = clipOf(c)) {
            // The clip is already in canvas coordinates, because clip() maps it when it is set. It
            // therefore goes in under the origin alone, before the context's own transform is
            // added, or that transform would apply to it twice.
            painter->setTransform(origin * base);
            painter->setClipPath(*clip, Qt::IntersectClip);
        }
        // Qt applies the leftmost factor first: context, then canvas origin, then what the painter
        // already had. With a translation of (10, 0) and bounds at (100, 50), the point (5, 5)
        // becomes (15, 5) and then (115, 55).
        painter->setTransform(transformOf(c) * origin * base);
        painter->setOpacity(painter->opacity() * c.opacity);
        painter->setCompositionMode(toComposition(c.blendMode));
    }
    void end() { painter->restore(); }
};

} // namespace detail

GraphicsContext::GraphicsContext(std::shared_ptr<detail::CanvasState> state) : m_state(std::move(state))
{}
GraphicsContext::GraphicsContext(const GraphicsContext&) = default;
GraphicsContext& GraphicsContext::operator=(const GraphicsContext&) = default;
GraphicsContext::~GraphicsContext() = default;

void GraphicsContext::fill(const Path& path, const ShapeStyle& style, FillStyle fillStyle)
{
    m_state->begin(*this);
    QPainterPath p = detail::toQPath(path);
    // Under the even-odd rule a shape nested in another leaves a hole; under the winding rule that
    // depends on the direction of the outlines.
    p.setFillRule(fillStyle.eoFill ? Qt::OddEvenFill : Qt::WindingFill);
    m_state->painter->setRenderHint(QPainter::Antialiasing, fillStyle.antialiased);
    if (blendMode == BlendMode::clear) {
        // Replaces the mode begin() set. DestinationOut removes what is already there in
        // proportion to the source's alpha, so the brush needs to be opaque and its colour does
        // not matter.
        m_state->painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        m_state->painter->fillPath(p, QBrush(Qt::black));
    } else {
        // Starts at 0, 0 because begin() has already moved the origin to the canvas corner.
        Rect b{0, 0, m_state->bounds.width, m_state->bounds.height};
        m_state->painter->fillPath(p, detail::toBrush(style, m_state->env, b));
    }
    m_state->end();
}

void GraphicsContext::stroke(const Path& path, const ShapeStyle& style, const StrokeStyle& stroke)
{
    m_state->begin(*this);
    Rect b{0, 0, m_state->bounds.width, m_state->bounds.height};
    QBrush brush = blendMode == BlendMode::clear ? QBrush(Qt::black) : detail::toBrush(style, m_state->env, b);
    if (blendMode == BlendMode::clear)
        m_state->painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    m_state->painter->strokePath(detail::toQPath(path), detail::toQPen(stroke, brush));
    m_state->end();
}

void GraphicsContext::clip(const Path& path, FillStyle fillStyle)
{
    // Mapping through the transform of this moment fixes the clip in place: a later translateBy or
    // rotate moves the drawing but not the clip.
    QPainterPath p = detail::CanvasState::transformOf(*this).map(detail::toQPath(path));
    p.setFillRule(fillStyle.eoFill ? Qt::OddEvenFill : Qt::WindingFill);
    // Clips intersect, so a further call can narrow the visible area but not widen it again.
    if (auto* existing = detail::CanvasState::clipOf(*this))
        p = existing->intersected(p);
    detail::CanvasState::setClip(*this, std::move(p));
}

void GraphicsContext::translateBy(double x, double y)
{
    // The new step goes on the left and so acts in the context's current axes: after scaleBy(2,
    // 2), translateBy(10, 0) moves drawing by 20 canvas points. scaleBy and rotate compose the
    // same way.
    detail::CanvasState::setTransform(*this, QTransform::fromTranslate(x, y) * detail::CanvasState::transformOf(*this));
}
void GraphicsContext::scaleBy(double x, double y)
{
    detail::CanvasState::setTransform(*this, QTransform::fromScale(x, y) * detail::CanvasState::transformOf(*this));
}
void GraphicsContext::rotate(Angle angle)
{
    QTransform r;
    r.rotateRadians(angle.radians);
    detail::CanvasState::setTransform(*this, r * detail::CanvasState::transformOf(*this));
}

// Draws the content as one group, with opacity and blend mode applied to the finished layer.
// Overlapping shapes in a half-transparent layer therefore do not show through each other.
void GraphicsContext::drawLayer(const std::function<void(GraphicsContext&)>& content)
{
    auto* owner = m_state->owner;
    detail::Painter::LayerEffects fx;
    fx.opacity = opacity;
    fx.blendMode = blendMode;
    fx.bounds = m_state->bounds;
    GraphicsContext self = *this;
    owner->layer(fx, [&](detail::Painter& inner) {
        // A copy, so that pointing it at the layer's painter leaves the outer context on its own.
        // Only transform and clip are carried into the new context; opacity and blend mode are
        // left out because the layer applies them already.
        auto state = std::make_shared<detail::CanvasState>(*m_state);
        state->painter = &inner.qt();
        state->owner = &inner;
        GraphicsContext layerContext(state);
        std::copy(self.m_transform, self.m_transform + 6, layerContext.m_transform);
        layerContext.m_clip = self.m_clip;
        content(layerContext);
    });
}

void GraphicsContext::draw(const std::string& text, Point point, Font font, Color color, UnitPoint anchor)
{
    m_state->begin(*this);
    QPainter& q = *m_state->painter;
    QFont f = detail::toQFont(font);
    QFontMetricsF metrics(f);
    QString s = QString::fromStdString(text);
    double w = metrics.horizontalAdvance(s), h = metrics.ascent() + metrics.descent();
    // Qt places text by its baseline, hence the added ascent. For text 40 wide and 16 high with an
    // ascent of 12, a centre anchor at (100, 50) gives x = 80 and y = 50 - 8 + 12 = 54.
    double x = point.x - anchor.x * w, y = point.y - anchor.y * h + metrics.ascent();
    q.setFont(f);
    q.setPen(detail::toQColor(color));
    q.drawText(QPointF(x, y), s);
    m_state->end();
}

Size GraphicsContext::measure(const std::string& text, Font font) const
{
    QFontMetricsF metrics(detail::toQFont(font));
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.ascent() + metrics.descent()};
}

namespace detail {
namespace {
struct CanvasPrimitive final : Primitive {
    std::function<void(GraphicsContext&, Size)> renderer;
    const char* kind() const override { return "Canvas"; }
    // Takes whatever is offered; 10 points stand in on an axis without an offer.
    Size sizeThatFits(Node&, ProposedSize p) const override { return {p.width.value_or(10), p.height.value_or(10)}; }
    void place(Node&, Rect) const override {}
    void draw(Node& node, Painter& painter) const override
    {
        Rect r = painter.presented(node);
        // Drawn in a layer of its own so that clear and other blend modes act on the canvas only.
        Painter::LayerEffects fx;
        fx.bounds = r;
        painter.layer(fx, [&](Painter& inner) {
            auto state = std::make_shared<CanvasState>();
            state->painter = &inner.qt();
            state->owner = &inner;
            state->bounds = r;
            state->env = node.env;
            GraphicsContext context(state);
            inner.qt().save();
            // Cuts drawing off at the view's frame. The context's own clip is intersected with
            // this one, so it cannot reach outside.
            inner.qt().setClipRect(QRectF(r.x, r.y, r.width, r.height), Qt::IntersectClip);
            renderer(context, r.size());
            inner.qt().restore();
        });
    }
};
} // namespace
} // namespace detail

View Canvas(std::function<void(GraphicsContext&, Size)> renderer)
{
    auto p = std::make_shared<detail::CanvasPrimitive>();
    p->renderer = std::move(renderer);
    return View(p);
}

} // namespace tarvik::views
