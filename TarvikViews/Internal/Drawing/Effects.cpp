/*
 * Turns modifiers such as opacity, blur or mask into wrapper primitives around a view's content.
 * Each modifier builds its effect through `withEffect`, so a later modifier in a chain encloses
 * the earlier ones. When drawn, an effect either changes the QPainter state between save and
 * restore around `drawNode`, or passes a drawing lambda and its `LayerEffects` to `painter.layer`;
 * a hidden view does neither. Drawing measures with `painter.presented(node)`, while the hit tests
 * here use `node.frame`. Opacity, scale, rotation and blur read their values through
 * `node.animated`, under the same key in `didUpdate` and in drawing.
 */
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Modifiers.hpp"
#include "TarvikViews/Shape.hpp"

#include <QTransform>

#include <cmath>
#include <functional>

namespace tarvik::views {

namespace detail {

namespace {

// Drawing effects around the content; layout passes through.
struct EffectWrapper : Wrapper {
    const char* kind() const override { return "Effect"; }
    // Every child gets the whole frame, so a mask lies exactly over the content it masks.
    void place(Node& node, Rect frame) const override
    {
        for (auto& child : node.children)
            child->place(frame);
    }
};

struct OpacityPrimitive final : EffectWrapper {
    double opacity = 1;
    // Animatable values start their moves when the change is made, not when it is first drawn.
    void didUpdate(Node& node, const Primitive*) const override { node.animated("opacity", opacity); }
    // A content node without children is faded directly through the painter's opacity. One with
    // children goes through a layer and is faded as a whole, since fading overlapping children one
    // by one would let them show through each other.
    void draw(Node& node, Painter& painter) const override
    {
        double shown = node.animated("opacity", opacity);
        if (shown <= 0)
            return;
        Node* contentNode = child(node);
        if (contentNode && contentNode->children.empty()) {
            QPainter& qt = painter.qt();
            qt.save();
            // `setOpacity` replaces the current value, so the inherited opacity is multiplied in:
            // 0.5 inside 0.8 draws at 0.4.
            qt.setOpacity(qt.opacity() * shown);
            painter.drawNode(*contentNode);
            qt.restore();
        } else {
            Painter::LayerEffects fx;
            fx.opacity = shown;
            fx.bounds = painter.presented(node);
            painter.layer(fx, [&](Painter& layer) { layer.drawNode(*contentNode); });
        }
    }
};

// Scale and rotation turn the content about an anchor. Hit testing maps a point back through the
// values set; drawing shows the animated ones.
struct TransformEffect : EffectWrapper {
    UnitPoint anchor;
    // The anchor is a fraction of the bounds: x 0.25 in bounds starting at 10 and 200 wide gives
    // 10 + 0.25 * 200 = 60.
    Point anchorIn(Rect bounds) const
    {
        return {bounds.x + anchor.x * bounds.width, bounds.y + anchor.y * bounds.height};
    }
    // The two overloads must describe the same turn: this one takes the values set, for hit
    // testing, the other the animated values, for drawing.
    virtual void turn(QTransform& transform) const = 0;
    virtual void turn(QPainter& qt, Node& node) const = 0;

    // Undoes the turn to find where a point falls on the unturned content. With a frame from 0 to
    // 100, a centre anchor and scale 2, x = 90 maps to 50 + (90 - 50) / 2 = 70.
    std::optional<Point> contentPoint(const Node& node, Point point) const override
    {
        Point pivot = anchorIn(node.frame);
        QTransform shown;
        // QTransform applies the last call first: points move so the pivot is at the origin, are
        // turned, then move back. Swapping the two translations would turn about the wrong point.
        shown.translate(pivot.x, pivot.y);
        turn(shown);
        shown.translate(-pivot.x, -pivot.y);
        bool invertible = false;
        QPointF local = shown.inverted(&invertible).map(QPointF(point.x, point.y));
        // A scale of 0 on either axis has no inverse, and Qt then returns the identity, so `local`
        // must not be used.
        if (!invertible)
            return std::nullopt;
        return Point{local.x(), local.y()};
    }
    void draw(Node& node, Painter& painter) const override
    {
        Point pivot = anchorIn(painter.presented(node));
        QPainter& qt = painter.qt();
        qt.save();
        qt.translate(pivot.x, pivot.y);
        turn(qt, node);
        qt.translate(-pivot.x, -pivot.y);
        painter.drawNode(*child(node));
        qt.restore();
    }
};

struct ScalePrimitive final : TransformEffect {
    double scaleX = 1, scaleY = 1;
    // Each axis has its own key, so the two can move independently.
    void didUpdate(Node& node, const Primitive*) const override
    {
        node.animated("scaleX", scaleX);
        node.animated("scaleY", scaleY);
    }
    void turn(QTransform& transform) const override { transform.scale(scaleX, scaleY); }
    void turn(QPainter& qt, Node& node) const override
    {
        double sx = node.animated("scaleX", scaleX);
        double sy = node.animated("scaleY", scaleY);
        qt.scale(sx, sy);
    }
};

struct RotationPrimitive final : TransformEffect {
    double radians = 0;
    void didUpdate(Node& node, const Primitive*) const override { node.animated("rotation", radians); }
    void turn(QTransform& transform) const override { transform.rotateRadians(radians); }
    // `QPainter::rotate` takes degrees where `rotateRadians` above takes radians: pi / 2 becomes
    // 90.
    void turn(QPainter& qt, Node& node) const override { qt.rotate(node.animated("rotation", radians) * 180 / M_PI); }
};

struct BlurPrimitive final : EffectWrapper {
    double radius = 0;
    bool opaque = false;
    void didUpdate(Node& node, const Primitive*) const override { node.animated("blur", radius); }
    void draw(Node& node, Painter& painter) const override
    {
        Node* contentNode = child(node);
        double shown = node.animated("blur", radius);
        // A blur this small is drawn straight through without a layer, which also covers an
        // animation that has shrunk to zero.
        if (shown <= 0.01) {
            painter.drawNode(*contentNode);
            return;
        }
        Painter::LayerEffects fx;
        fx.blur = shown;
        fx.blurOpaque = opaque;
        fx.bounds = painter.presented(node);
        painter.layer(fx, [&](Painter& layer) { layer.drawNode(*contentNode); });
    }
};

struct ShadowPrimitive final : EffectWrapper {
    Color color;
    double radius = 0;
    double x = 0, y = 0;
    // Colour, radius and offset are used as set, not through `node.animated`, and a layer is made
    // even when the radius is 0.
    void draw(Node& node, Painter& painter) const override
    {
        Node* contentNode = child(node);
        Painter::LayerEffects fx;
        fx.shadowColor = color;
        fx.shadowRadius = radius;
        fx.shadowX = x;
        fx.shadowY = y;
        fx.bounds = painter.presented(node);
        painter.layer(fx, [&](Painter& layer) { layer.drawNode(*contentNode); });
    }
};

// Clips drawing and hit testing to the frame, or to a shape in it.
struct ClipPrimitive final : EffectWrapper {
    std::optional<Shape> shape;
    bool clipsHitTesting(const Node&) const override { return true; }
    // Never answers true: a point outside the frame or the shape gives false, any other gives
    // nullopt. The cheap frame test comes first, so the path is built only for points inside the
    // frame, and parts of a shape reaching beyond the frame are not hit.
    std::optional<bool> contains(const Node& node, Point point) const override
    {
        if (!node.frame.contains(point))
            return false;
        if (!shape)
            return std::nullopt;
        QPainterPath path = toQPath(shape->path(node.frame));
        return path.contains(QPointF(point.x, point.y)) ? std::nullopt : std::optional(false);
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        QPainter& qt = painter.qt();
        qt.save();
        // `IntersectClip` narrows the clip already in force; replacing it would let content escape
        // an enclosing clip.
        if (shape)
            qt.setClipPath(toQPath(shape->path(bounds)), Qt::IntersectClip);
        else
            qt.setClipRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height), Qt::IntersectClip);
        painter.drawNode(*child(node));
        qt.restore();
    }
};

struct MaskPrimitive final : EffectWrapper {
    View maskView;
    // The mask must come after the content, because `draw` looks for it at index 1. The "mask:"
    // prefix sets its key apart from a plain kind key, even when mask and content are the same
    // kind of view.
    std::vector<ChildSpec> children(Node& node) const override
    {
        auto out = Wrapper::children(node);
        out.push_back(ChildSpec{"mask:" + kindKey(maskView), maskView});
        return out;
    }
    void draw(Node& node, Painter& painter) const override
    {
        Node* contentNode = child(node);
        Node* maskNode = node.children.size() > 1 ? node.children[1].get() : nullptr;
        // Without a mask node this draws nothing into the mask layer.
        std::function<void(Painter&)> drawMask = [maskNode](Painter& layer) {
            if (maskNode)
                layer.drawNode(*maskNode);
        };
        Painter::LayerEffects fx;
        // `fx` holds only a pointer to this local function, so it must be called before `draw`
        // returns and not be kept for later.
        fx.mask = &drawMask;
        fx.bounds = painter.presented(node);
        painter.layer(fx, [&](Painter& layer) { layer.drawNode(*contentNode); });
    }
};

// A blend mode, or with the normal one a compositing group: the content is drawn into a layer of
// its own first.
struct BlendPrimitive final : EffectWrapper {
    BlendMode blendMode = BlendMode::normal;
    void draw(Node& node, Painter& painter) const override
    {
        Node* contentNode = child(node);
        Painter::LayerEffects fx;
        fx.blendMode = blendMode;
        fx.bounds = painter.presented(node);
        painter.layer(fx, [&](Painter& layer) { layer.drawNode(*contentNode); });
    }
};

// Neither drawn nor hit; the content keeps its place in layout.
struct HiddenPrimitive final : EffectWrapper {
    bool allowsHitTesting(const Node&) const override { return false; }
    // `drawNode` is not called for the content, so its whole subtree is left out.
    void draw(Node&, Painter&) const override {}
};

// Makes a new effect for each call, so no two views share settings. `configure` runs before this
// returns, which is why the callers below may capture their arguments by reference.
template <class Effect, class Configure>
View withEffect(const View& content, Configure configure)
{
    auto effect = std::make_shared<Effect>();
    configure(*effect);
    return wrap(content, effect);
}

} // namespace

} // namespace detail

using namespace detail;

View View::opacity(double value) const
{
    return withEffect<OpacityPrimitive>(*this, [value](OpacityPrimitive& effect) { effect.opacity = value; });
}
View View::shadow(Color color, double radius, double x, double y) const
{
    return withEffect<ShadowPrimitive>(*this, [=](ShadowPrimitive& effect) {
        effect.color = color;
        effect.radius = radius;
        effect.x = x;
        effect.y = y;
    });
}
View View::blur(double radius, bool opaque) const
{
    return withEffect<BlurPrimitive>(*this, [=](BlurPrimitive& effect) {
        effect.radius = radius;
        effect.opaque = opaque;
    });
}
View View::scaleEffect(double scale, UnitPoint anchor) const
{
    return scaleEffect(scale, scale, anchor);
}
View View::scaleEffect(double x, double y, UnitPoint anchor) const
{
    return withEffect<ScalePrimitive>(*this, [=](ScalePrimitive& effect) {
        effect.scaleX = x;
        effect.scaleY = y;
        effect.anchor = anchor;
    });
}
View View::rotationEffect(Angle angle, UnitPoint anchor) const
{
    return withEffect<RotationPrimitive>(*this, [=](RotationPrimitive& effect) {
        effect.radians = angle.radians;
        effect.anchor = anchor;
    });
}
View View::clipShape(const Shape& shape) const
{
    return withEffect<ClipPrimitive>(*this, [&](ClipPrimitive& effect) { effect.shape = shape; });
}
View View::clipped() const
{
    // With `shape` left empty, the clip is the frame's rectangle.
    return withEffect<ClipPrimitive>(*this, [](ClipPrimitive&) {});
}
View View::mask(View mask) const
{
    return withEffect<MaskPrimitive>(*this, [&](MaskPrimitive& effect) { effect.maskView = std::move(mask); });
}
View View::blendMode(BlendMode mode) const
{
    return withEffect<BlendPrimitive>(*this, [=](BlendPrimitive& effect) { effect.blendMode = mode; });
}
View View::compositingGroup() const
{
    // The blend mode stays at its default, normal, so the layer serves just to group the content.
    return withEffect<BlendPrimitive>(*this, [](BlendPrimitive&) {});
}
View View::hidden() const
{
    return withEffect<HiddenPrimitive>(*this, [](HiddenPrimitive&) {});
}

} // namespace tarvik::views
