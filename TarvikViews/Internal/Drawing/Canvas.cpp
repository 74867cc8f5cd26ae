/*
 * Lets a callback draw freely inside a view through a graphics context. The canvas primitive opens
 * a layer, builds the shared state around that layer's painter and hands a context to the
 * renderer. The context holds its own transform, clip, opacity and blend mode, and each drawing
 * call puts them on the painter with begin() and takes them off with end(). Copies of a context
 * therefore share the painter but can be changed independently.
 */
#include "TarvikViews/Canvas.hpp"

#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"

#include <QFontMetricsF>

namespace tarvik::views {

namespace detail {

// The painter a canvas draws through, and the canvas origin in points.
struct CanvasState {
    // Both pointers are borrowed from the layer being drawn, so a context must not be used once
    // its renderer or layer callback has returned.
    QPainter* painter = nullptr;
    Painter* owner = nullptr;
    Rect bounds;
    EnvironmentValues env;

    static QTransform transformOf(const GraphicsContext& context)
    {
        // The six values are m11, m12, m21, m22, dx and dy; setTransform() writes them in the same
        // order. The perspective part is not kept.
        const double* matrix = context.m_transform;
        return QTransform(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    }
    static void setTransform(GraphicsContext& context, const QTransform& transform)
    {
        double values[6] = {transform.m11(), transform.m12(), transform.m21(),
                            transform.m22(), transform.dx(),  transform.dy()};
        std::copy(values, values + 6, context.m_transform);
    }
    static const QPainterPath* clipOf(const GraphicsContext& context)
    {
        // The context holds the clip without its type, so this cast relies on setClip() storing
        // nothing but a QPainterPath.
        return static_cast<const QPainterPath*>(context.m_clip.get());
    }
    static void setClip(GraphicsContext& context, QPainterPath path)
    {
        // A new path is stored rather than the old one changed, because copies of the context may
        // share it.
        context.m_clip = std::make_shared<const QPainterPath>(std::move(path));
    }

    // Applies a context's state to the painter for one drawing call.
    void begin(const GraphicsContext& context)
    {
        // Paired with the restore in end(); a drawing method that returned between the two would
        // leak its state into later calls.
        painter->save();
        QTransform base = painter->transform();
        QTransform origin = QTransform::fromTranslate(bounds.x, bounds.y);
        if (auto* clip = clipOf(context)) {
            // The clip is already in canvas coordinates, since clip() mapped it, so the context's
            // transform must not be applied to it again.
            painter->setTransform(origin * base);
            painter->setClipPath(*clip, Qt::IntersectClip);
        }
        // Qt applies the leftmost transform first. With a context moved by (10, 20) and a canvas
        // at (100, 50), the point (1, 2) goes to (11, 22) and then to (111, 72).
        painter->setTransform(transformOf(context) * origin * base);
        // Multiplied rather than set, so that any fading already on the painter is kept.
        painter->setOpacity(painter->opacity() * context.opacity);
        painter->setCompositionMode(toComposition(context.blendMode));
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
    QPainterPath qtPath = detail::toQPath(path);
    qtPath.setFillRule(fillStyle.eoFill ? Qt::OddEvenFill : Qt::WindingFill);
    m_state->painter->setRenderHint(QPainter::Antialiasing, fillStyle.antialiased);
    if (blendMode == BlendMode::clear) {
        // Clearing takes away what is below by the coverage of the shape. The black only supplies
        // full alpha, and the given style is not used.
        m_state->painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        m_state->painter->fillPath(qtPath, QBrush(Qt::black));
    } else {
        // The style is resolved against the whole canvas in its own coordinates, not the path's
        // bounds, so shapes filled with one gradient share it.
        Rect whole{0, 0, m_state->bounds.width, m_state->bounds.height};
        m_state->painter->fillPath(qtPath, detail::toBrush(style, m_state->env, whole));
    }
    m_state->end();
}

void GraphicsContext::stroke(const Path& path, const ShapeStyle& style, const StrokeStyle& stroke)
{
    m_state->begin(*this);
    Rect whole{0, 0, m_state->bounds.width, m_state->bounds.height};
    QBrush brush = blendMode == BlendMode::clear ? QBrush(Qt::black) : detail::toBrush(style, m_state->env, whole);
    if (blendMode == BlendMode::clear)
        m_state->painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    m_state->painter->strokePath(detail::toQPath(path), detail::toQPen(stroke, brush));
    m_state->end();
}

void GraphicsContext::clip(const Path& path, FillStyle fillStyle)
{
    // The path is fixed with the transform of this moment, and later transforms don't move it.
    // After scaleBy(2, 2), a clip 10 wide keeps 20 points of the canvas.
    QPainterPath qtPath = detail::CanvasState::transformOf(*this).map(detail::toQPath(path));
    qtPath.setFillRule(fillStyle.eoFill ? Qt::OddEvenFill : Qt::WindingFill);
    // Clips only ever narrow: a second one keeps what lies in both, and two that do not overlap
    // leave nothing to draw on.
    if (auto* existing = detail::CanvasState::clipOf(*this))
        qtPath = existing->intersected(qtPath);
    detail::CanvasState::setClip(*this, std::move(qtPath));
}

void GraphicsContext::translateBy(double x, double y)
{
    // The new step goes on the left, so it acts on coordinates before the earlier ones. After
    // translateBy(10, 0) and scaleBy(2, 2), x = 3 becomes 6 and then 16.
    detail::CanvasState::setTransform(*this, QTransform::fromTranslate(x, y) * detail::CanvasState::transformOf(*this));
}
void GraphicsContext::scaleBy(double x, double y)
{
    detail::CanvasState::setTransform(*this, QTransform::fromScale(x, y) * detail::CanvasState::transformOf(*this));
}
void GraphicsContext::rotate(Angle angle)
{
    QTransform rotation;
    rotation.rotateRadians(angle.radians);
    detail::CanvasState::setTransform(*this, rotation * detail::CanvasState::transformOf(*this));
}

void GraphicsContext::drawLayer(const std::function<void(GraphicsContext&)>& content)
{
    auto* owner = m_state->owner;
    detail::Painter::LayerEffects fx;
    // Opacity and blend mode act on the finished layer, so overlapping shapes inside it fade as
    // one picture. They are not copied to the inner context, which would apply them twice.
    fx.opacity = opacity;
    fx.blendMode = blendMode;
    fx.bounds = m_state->bounds;
    // A copy, so the layer starts from the transform and clip of this moment even if the callback
    // changes the outer context.
    GraphicsContext self = *this;
    owner->layer(fx, [&](detail::Painter& inner) {
        // The layer has a painter of its own, so it needs a separate state; changing the shared
        // one would redirect the outer context too.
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
    QPainter& qt = *m_state->painter;
    QFont qtFont = detail::toQFont(font);
    QFontMetricsF metrics(qtFont);
    QString qtText = QString::fromStdString(text);
    double w = metrics.horizontalAdvance(qtText), h = metrics.ascent() + metrics.descent();
    // The anchor picks the point of the text box that lands on `point`, and adding the ascent
    // turns the top into a baseline. Text 40 wide with ascent 12 and descent 4, centred on (100,
    // 50), starts at x = 80 with its baseline at y = 54.
    double x = point.x - anchor.x * w, y = point.y - anchor.y * h + metrics.ascent();
    qt.setFont(qtFont);
    qt.setPen(detail::toQColor(color));
    qt.drawText(QPointF(x, y), qtText);
    m_state->end();
}

Size GraphicsContext::measure(const std::string& text, Font font) const
{
    // Uses the same metrics as draw(), so the result is the box that the anchor there refers to;
    // line breaks are not laid out.
    QFontMetricsF metrics(detail::toQFont(font));
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.ascent() + metrics.descent()};
}

namespace detail {
namespace {
struct CanvasPrimitive final : Primitive {
    std::function<void(GraphicsContext&, Size)> renderer;
    const char* kind() const override { return "Canvas"; }
    Size sizeThatFits(Node&, ProposedSize proposal) const override
    {
        // Takes whatever size is proposed; a dimension left open becomes 10.
        return {proposal.width.value_or(10), proposal.height.value_or(10)};
    }
    void place(Node&, Rect) const override {}
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        // Drawn in a layer of its own so that clear and other blend modes act on the canvas only.
        Painter::LayerEffects fx;
        fx.bounds = bounds;
        painter.layer(fx, [&](Painter& inner) {
            auto state = std::make_shared<CanvasState>();
            state->painter = &inner.qt();
            state->owner = &inner;
            state->bounds = bounds;
            state->env = node.env;
            GraphicsContext context(state);
            inner.qt().save();
            // Keeps the renderer's drawing within the canvas. Clips set through the context
            // intersect with this one and cannot widen it.
            inner.qt().setClipRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height), Qt::IntersectClip);
            renderer(context, bounds.size());
            inner.qt().restore();
        });
    }
};
} // namespace
} // namespace detail

View Canvas(std::function<void(GraphicsContext&, Size)> renderer)
{
    auto primitive = std::make_shared<detail::CanvasPrimitive>();
    primitive->renderer = std::move(renderer);
    return View(primitive);
}

} // namespace tarvik::views
