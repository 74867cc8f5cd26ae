/*
 * Gives a view opacity, shadow, blur, scale, rotation, clipping, masking, blending or hiding by
 * wrapping it in a node that leaves its layout alone. The View methods at the end build a
 * primitive through withEffect, which configures it and hands it to wrap. Opacity, scale, rotation
 * and blur keep their shown value in a channel of the node: didUpdate touches the channel when the
 * value changes, and draw reads it back for the current frame. Drawing then either changes the
 * QPainter between save and restore or passes LayerEffects to Painter::layer with a callback that
 * draws the content.
 */
#include "TarvikViews/Internal/Modifiers.hpp"
#include "TarvikViews/Internal/Painter.hpp"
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
    // Children share one frame, so a mask, which is a second child, lies exactly over the content
    // it masks.
    void place(Node& node, Rect f) const override
    {
        for (auto& c : node.children)
            c->place(f);
    }
};

struct OpacityPrimitive final : EffectWrapper {
    double opacity = 1;
    // Animatable values start their moves when the change is made, not when it is first drawn.
    void didUpdate(Node& node, const Primitive*) const override { node.animated("opacity", opacity); }
    void draw(Node& node, Painter& painter) const override
    {
        double o = node.animated("opacity", opacity);
        if (o <= 0)
            return;
        Node* content = child(node);
        // A content node without children can take the opacity straight on the painter. One with
        // children goes through a layer, because overlapping children faded one by one would show
        // through each other: two at 0.5 would cover 0.75 where they meet.
        if (content && content->children.empty()) {
            QPainter& q = painter.qt();
            q.save();
            // Multiplied with the opacity already set, so 0.5 inside 0.5 draws at 0.25.
            q.setOpacity(q.opacity() * o);
            painter.drawNode(*content);
            q.restore();
        } else {
            Painter::LayerEffects fx;
            fx.opacity = o;
            fx.bounds = painter.presented(node);
            painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
        }
    }
};

// Scale and rotation turn the content about an anchor. Hit testing maps a point back through the
// values set; drawing shows the animated ones.
struct TransformEffect : EffectWrapper {
    UnitPoint anchor;
    // The anchor is a fraction of the rectangle: 0.5 in one that starts at 10 and is 100 wide
    // gives 60.
    Point anchorIn(Rect r) const { return {r.x + anchor.x * r.width, r.y + anchor.y * r.height}; }
    // The two overloads must apply the same operation, this one with the values set and the other
    // with the animated ones; otherwise taps and drawing disagree once a move has ended.
    virtual void turn(QTransform& transform) const = 0;
    virtual void turn(QPainter& q, Node& node) const = 0;

    // Builds the transform that draw would apply at rest and inverts it. With a scale of 2 about
    // (50, 50), the point (70, 50) maps back to (60, 50).
    std::optional<Point> contentPoint(const Node& node, Point p) const override
    {
        Point a = anchorIn(node.frame);
        QTransform shown;
        shown.translate(a.x, a.y);
        turn(shown);
        shown.translate(-a.x, -a.y);
        bool invertible = false;
        QPointF local = shown.inverted(&invertible).map(QPointF(p.x, p.y));
        // A scale of zero has no inverse, and Qt then returns the identity, so the mapped point
        // must be thrown away.
        if (!invertible)
            return std::nullopt;
        return Point{local.x(), local.y()};
    }
    void draw(Node& node, Painter& painter) const override
    {
        Point a = anchorIn(painter.presented(node));
        QPainter& q = painter.qt();
        q.save();
        // The painter applies the latest call to coordinates first: the anchor moves to the
        // origin, the turn happens there, and the first translation puts it back.
        q.translate(a.x, a.y);
        turn(q, node);
        q.translate(-a.x, -a.y);
        painter.drawNode(*child(node));
        q.restore();
    }
};

struct ScalePrimitive final : TransformEffect {
    double scaleX = 1, scaleY = 1;
    void didUpdate(Node& node, const Primitive*) const override
    {
        // The results are dropped on purpose; the calls retarget the channels while the animation
        // of this change is in effect.
        node.animated("scaleX", scaleX);
        node.animated("scaleY", scaleY);
    }
    void turn(QTransform& transform) const override { transform.scale(scaleX, scaleY); }
    void turn(QPainter& q, Node& node) const override
    {
        double sx = node.animated("scaleX", scaleX);
        double sy = node.animated("scaleY", scaleY);
        q.scale(sx, sy);
    }
};

struct RotationPrimitive final : TransformEffect {
    double radians = 0;
    void didUpdate(Node& node, const Primitive*) const override { node.animated("rotation", radians); }
    void turn(QTransform& transform) const override { transform.rotateRadians(radians); }
    // QPainter::rotate takes degrees while the channel holds radians: pi / 2 becomes 90.
    void turn(QPainter& q, Node& node) const override { q.rotate(node.animated("rotation", radians) * 180 / M_PI); }
};

struct BlurPrimitive final : EffectWrapper {
    double radius = 0;
    bool opaque = false;
    void didUpdate(Node& node, const Primitive*) const override { node.animated("blur", radius); }
    void draw(Node& node, Painter& painter) const override
    {
        Node* content = child(node);
        double shown = node.animated("blur", radius);
        // A radius this small is drawn without a layer, which also covers the tail of an animation
        // towards zero.
        if (shown <= 0.01) {
            painter.drawNode(*content);
            return;
        }
        Painter::LayerEffects fx;
        fx.blur = shown;
        fx.blurOpaque = opaque;
        fx.bounds = painter.presented(node);
        painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
    }
};

// The values go to the layer as they are, without channels, so a changed shadow shows at once
// instead of moving to its new look.
struct ShadowPrimitive final : EffectWrapper {
    Color color;
    double radius = 0;
    double x = 0, y = 0;
    void draw(Node& node, Painter& painter) const override
    {
        Node* content = child(node);
        Painter::LayerEffects fx;
        fx.shadowColor = color;
        fx.shadowRadius = radius;
        fx.shadowX = x;
        fx.shadowY = y;
        fx.bounds = painter.presented(node);
        painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
    }
};

// Clips drawing and hit testing to the frame, or to a shape in it.
struct ClipPrimitive final : EffectWrapper {
    std::optional<Shape> shape;
    bool clipsHitTesting(const Node&) const override { return true; }
    // Answers false or nothing, not true: a point outside is refused, while one inside is left
    // undecided. The frame is tested first, so a shape whose path reaches beyond the frame takes
    // no points out there.
    std::optional<bool> contains(const Node& node, Point p) const override
    {
        if (!node.frame.contains(p))
            return false;
        if (!shape)
            return std::nullopt;
        QPainterPath path = toQPath(shape->path(node.frame));
        return path.contains(QPointF(p.x, p.y)) ? std::nullopt : std::optional(false);
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect r = painter.presented(node);
        QPainter& q = painter.qt();
        q.save();
        // Intersecting keeps a clip set further out in force; replacing it would let the content
        // draw outside an enclosing clip.
        if (shape)
            q.setClipPath(toQPath(shape->path(r)), Qt::IntersectClip);
        else
            q.setClipRect(QRectF(r.x, r.y, r.width, r.height), Qt::IntersectClip);
        painter.drawNode(*child(node));
        q.restore();
    }
};

struct MaskPrimitive final : EffectWrapper {
    View maskView;
    // Adds the mask after the wrapped content, and draw relies on that order when it takes index
    // 1. A changed kindKey changes the child's key, so the old mask node is retired and a new one
    // made.
    std::vector<ChildSpec> children(Node& node) const override
    {
        auto out = Wrapper::children(node);
        out.push_back(ChildSpec{"mask:" + kindKey(maskView), maskView});
        return out;
    }
    void draw(Node& node, Painter& painter) const override
    {
        Node* content = child(node);
        Node* m = node.children.size() > 1 ? node.children[1].get() : nullptr;
        std::function<void(Painter&)> drawMask = [m](Painter& p) {
            if (m)
                p.drawNode(*m);
        };
        Painter::LayerEffects fx;
        // Points at a local function object, so the layer call must use it before this draw
        // returns.
        fx.mask = &drawMask;
        fx.bounds = painter.presented(node);
        painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
    }
};

// A blend mode, or with the normal one a compositing group: the content is drawn into a layer of
// its own first.
struct BlendPrimitive final : EffectWrapper {
    BlendMode blendMode = BlendMode::normal;
    void draw(Node& node, Painter& painter) const override
    {
        Node* content = child(node);
        Painter::LayerEffects fx;
        fx.blendMode = blendMode;
        fx.bounds = painter.presented(node);
        painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
    }
};

// Neither drawn nor hit; the content keeps its place in layout.
struct HiddenPrimitive final : EffectWrapper {
    bool allowsHitTesting(const Node&) const override { return false; }
    void draw(Node&, Painter&) const override {}
};

// Runs configure once, before wrap and before returning, which is why callers may capture their
// arguments by reference and even move from them.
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
    // The value is stored unclamped; drawing skips the content at zero or below.
    return withEffect<OpacityPrimitive>(*this, [value](OpacityPrimitive& e) { e.opacity = value; });
}
View View::shadow(Color color, double radius, double x, double y) const
{
    return withEffect<ShadowPrimitive>(*this, [=](ShadowPrimitive& e) {
        e.color = color;
        e.radius = radius;
        e.x = x;
        e.y = y;
    });
}
View View::blur(double radius, bool opaque) const
{
    return withEffect<BlurPrimitive>(*this, [=](BlurPrimitive& e) {
        e.radius = radius;
        e.opaque = opaque;
    });
}
View View::scaleEffect(double scale, UnitPoint anchor) const
{
    return scaleEffect(scale, scale, anchor);
}
View View::scaleEffect(double x, double y, UnitPoint anchor) const
{
    return withEffect<ScalePrimitive>(*this, [=](ScalePrimitive& e) {
        e.scaleX = x;
        e.scaleY = y;
        e.anchor = anchor;
    });
}
View View::rotationEffect(Angle angle, UnitPoint anchor) const
{
    return withEffect<RotationPrimitive>(*this, [=](RotationPrimitive& e) {
        e.radians = angle.radians;
        e.anchor = anchor;
    });
}
View View::clipShape(const Shape& shape) const
{
    return withEffect<ClipPrimitive>(*this, [&](ClipPrimitive& e) { e.shape = shape; });
}
View View::clipped() const
{
    // Leaves the shape unset, which makes the primitive clip to the frame.
    return withEffect<ClipPrimitive>(*this, [](ClipPrimitive&) {});
}
View View::mask(View mask) const
{
    return withEffect<MaskPrimitive>(*this, [&](MaskPrimitive& e) { e.maskView = std::move(mask); });
}
View View::blendMode(BlendMode mode) const
{
    return withEffect<BlendPrimitive>(*this, [=](BlendPrimitive& e) { e.blendMode = mode; });
}
View View::compositingGroup() const
{
    // Keeps the default normal mode, so the layer itself is the whole effect.
    return withEffect<BlendPrimitive>(*this, [](BlendPrimitive&) {});
}
View View::hidden() const
{
    return withEffect<HiddenPrimitive>(*this, [](HiddenPrimitive&) {});
}

} // namespace tarvik::views
