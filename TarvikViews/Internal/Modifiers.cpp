/*
 * Implements the chainable view modifiers, from padding and frames to effects, handlers, tasks and
 * sheets. A View method stores the current view as the content of a new primitive and returns a
 * View around it, so a chain of calls nests outward and the last call is the outermost node. The
 * primitives hold only the settings; what must outlast an update, such as animation channels, the
 * last seen value or the presented content, is kept in the Node passed to their methods. Layout
 * runs from sizeThatFits to place, where a parent measures its child, aligns it and hands it a
 * final frame, and drawing then goes through the Painter. Side effects of an update, such as focus
 * moves and change actions, are queued with afterUpdate instead of running in the middle of it.
 */
#include "TarvikViews/Internal/Graph.hpp"
#include "TarvikViews/Internal/Painter.hpp"
#include "TarvikViews/Internal/Primitives.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tarvik::views {

namespace detail {

namespace {

// A modifier with one content child.
struct Wrapper : Primitive {
    // Filled in by wrap(), which is how the modifiers built on this type receive the view they
    // modify.
    View content;
    std::vector<ChildSpec> children(Node&) const override { return {ChildSpec{kindKey(content), content}}; }
    // Null for a node without children. The content must stay the first child: subclasses that add
    // a mask or a representation append it after the content, so front() still finds the right
    // node.
    Node* child(Node& node) const { return node.children.empty() ? nullptr : node.children.front().get(); }
};

// Shrinks what the child is offered by the insets and adds them back to what it reports.
struct PaddingPrimitive final : Wrapper {
    EdgeInsets insets;
    const char* kind() const override { return "Padding"; }
    // With insets of 10 on both sides, a proposed width of 100 offers the child 80, and a child
    // that answers 50 makes this view 70 wide.
    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        double h = insets.leading + insets.trailing, v = insets.top + insets.bottom;
        // An axis without a proposal stays without one. A proposal smaller than the insets becomes
        // 0 and not negative: 15 offered with 20 of insets gives the child 0.
        ProposedSize inner{p.width ? std::optional(std::max(0.0, *p.width - h)) : std::nullopt,
                           p.height ? std::optional(std::max(0.0, *p.height - v)) : std::nullopt};
        Size s = child(node)->sizeThatFits(inner);
        return {s.width + h, s.height + v};
    }
    void place(Node& node, Rect f) const override
    {
        child(node)->place({f.x + insets.leading, f.y + insets.top,
                            std::max(0.0, f.width - insets.leading - insets.trailing),
                            std::max(0.0, f.height - insets.top - insets.bottom)});
    }
    // Asks the child's primitive for an explicit guide at the inner size, then moves the answer
    // into this view's coordinates: a guide at 12 in the child is at 22 here when the leading
    // inset is 10. No explicit guide in the child means none here.
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment g, Size size) const override
    {
        Size inner{size.width - insets.leading - insets.trailing, size.height - insets.top - insets.bottom};
        if (auto v = child(node)->desc->horizontalGuide(*child(node), g, inner))
            return *v + insets.leading;
        return std::nullopt;
    }
    std::optional<double> verticalGuide(Node& node, VerticalAlignment g, Size size) const override
    {
        Size inner{size.width - insets.leading - insets.trailing, size.height - insets.top - insets.bottom};
        if (auto v = child(node)->desc->verticalGuide(*child(node), g, inner))
            return *v + insets.top;
        return std::nullopt;
    }
};

// The lower bound is applied last, so it wins if the two conflict: 40 with bounds 50 and 30 first
// becomes 30, then 50. A missing bound does not limit.
double clampAxis(double v, std::optional<double> lo, std::optional<double> hi)
{
    if (hi)
        v = std::min(v, *hi);
    if (lo)
        v = std::max(v, *lo);
    return v;
}

// Handles a fixed size and a flexible min/ideal/max range through the same two helpers, one for
// what the child is offered and one for the size the frame takes. Each axis is worked out on its
// own.
struct FramePrimitive final : Wrapper {
    FrameOptions o;
    const char* kind() const override { return "Frame"; }

    // The four options for one axis. A fixed value takes precedence over the other three in both
    // helpers.
    struct Axis {
        std::optional<double> fixed, min, ideal, max;
        bool flexible() const { return min || ideal || max; }
    };
    Axis horizontal() const { return {o.width, o.minWidth, o.idealWidth, o.maxWidth}; }
    Axis vertical() const { return {o.height, o.minHeight, o.idealHeight, o.maxHeight}; }

    // What the child is offered on one axis: the fixed size, or the incoming proposal unchanged if
    // nothing is set, or the proposal clamped to min and max. Without a proposal the ideal is
    // offered, and without an ideal the child gets no proposal either.
    static std::optional<double> childProposal(const Axis& a, std::optional<double> p)
    {
        if (a.fixed)
            return a.fixed;
        if (!a.flexible())
            return p;
        if (!p)
            return a.ideal ? a.ideal : std::nullopt;
        return clampAxis(*p, a.min, a.max);
    }
    // The size the frame takes on one axis. With min 50, max 200 and a child of 80, a proposal of
    // 150 gives 150, one of 300 gives 200 and one of 20 gives 50. An ideal alone does not change
    // the result, which is then the child's size.
    static double result(const Axis& a, std::optional<double> p, double childSize)
    {
        if (a.fixed)
            return *a.fixed;
        if (!a.flexible())
            return childSize;
        // Without a proposal the ideal stands in for it, and failing that the child's own size,
        // which makes the steps below keep the child's size unless a limit cuts in.
        double proposed = p ? *p : (a.ideal ? *a.ideal : childSize);
        double r = childSize;
        // With only a minimum, the frame may shrink below the child to follow the proposal, but
        // not below the minimum: child 80, proposal 60, minimum 50 gives 60. It does not grow
        // beyond a child that is larger than the minimum.
        if (a.min)
            r = std::max(*a.min, std::min(r, proposed));
        // With a maximum, the frame grows past the child to take the proposed space: child 80,
        // proposal 150, maximum 200 gives 150.
        if (a.max)
            r = std::min(*a.max, std::max(r, proposed));
        return r;
    }
    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        Axis h = horizontal(), v = vertical();
        ProposedSize inner{childProposal(h, p.width), childProposal(v, p.height)};
        // With both axes fixed the answer does not depend on the child, so it is not measured
        // here; place() measures it when its size is needed.
        if (h.fixed && v.fixed)
            return {*h.fixed, *v.fixed};
        Size s = child(node)->sizeThatFits(inner);
        return {result(h, p.width, s.width), result(v, p.height, s.height)};
    }
    // Measures the child again, this time with proposals made from the final frame, and shifts it
    // so that its alignment guide meets the frame's. If the guide lies at 50 in the frame and at
    // 20 in the child, the child starts at x 30. A child larger than the frame keeps its size and
    // overflows.
    void place(Node& node, Rect f) const override
    {
        Node* c = child(node);
        ProposedSize inner{childProposal(horizontal(), f.width), childProposal(vertical(), f.height)};
        Size s = c->sizeThatFits(inner);
        double x = o.alignment.horizontal.value({f.width, f.height}) - c->horizontalGuide(o.alignment.horizontal, s);
        double y = o.alignment.vertical.value({f.width, f.height}) - c->verticalGuide(o.alignment.vertical, s);
        c->place({f.x + x, f.y + y, s.width, s.height});
    }
    // Passes on a guide set explicitly inside the child, moved by the same vertical offset that
    // place() gives it. The two calculations must stay in step, or views aligned on the guide
    // would miss the place where the child is drawn.
    std::optional<double> verticalGuide(Node& node, VerticalAlignment g, Size size) const override
    {
        // Guides with these ids are not taken from the child, so the frame reports no explicit
        // value for them.
        if (g.id < 3)
            return std::nullopt;
        Node* c = child(node);
        ProposedSize inner{childProposal(horizontal(), size.width), childProposal(vertical(), size.height)};
        Size s = c->sizeThatFits(inner);
        auto v = c->desc->verticalGuide(*c, g, s);
        if (!v)
            return std::nullopt;
        double y = o.alignment.vertical.value({size.width, size.height}) - c->verticalGuide(o.alignment.vertical, s);
        return y + *v;
    }
};

// Measures the child without a proposal on the chosen axes, so that the space on offer does not
// squeeze or stretch it there. The other axis keeps its proposal.
struct FixedSizePrimitive final : Wrapper {
    bool horizontal = true;
    bool vertical = true;
    const char* kind() const override { return "FixedSize"; }
    ProposedSize inner(ProposedSize p) const
    {
        return {horizontal ? std::nullopt : p.width, vertical ? std::nullopt : p.height};
    }
    Size sizeThatFits(Node& node, ProposedSize p) const override { return child(node)->sizeThatFits(inner(p)); }
    void place(Node& node, Rect f) const override
    {
        // The child keeps its measured size even if the frame is different, and is centred in it:
        // a child 160 wide in a frame of 100 starts 30 to the left of the frame.
        Size s = child(node)->sizeThatFits(inner({f.width, f.height}));
        child(node)->place({f.x + (f.width - s.width) / 2, f.y + (f.height - s.height) / 2, s.width, s.height});
    }
};

// Background (drawn first) or overlay (drawn last), sized to the content.
struct DecorationPrimitive final : Primitive {
    // Unlike the Wrapper types this one has two children whose order changes, so it does not
    // derive from Wrapper and is not seen through by code that looks for one, such as tagOf().
    View content;
    View decoration;
    Alignment alignment;
    bool overlay = false;
    const char* kind() const override { return overlay ? "Overlay" : "Background"; }
    // The order of the children depends on the overlay flag, and the index choices in main(),
    // deco(), isEmpty(), layoutPriority() and zIndex() rely on it. All of them must change
    // together.
    std::vector<ChildSpec> children(Node&) const override
    {
        // The prefixes keep the two keys different even when content and decoration are of the
        // same kind.
        ChildSpec main{"content:" + kindKey(content), content};
        ChildSpec deco{"decoration:" + kindKey(decoration), decoration};
        if (overlay)
            return {main, deco};
        return {deco, main};
    }
    Node* main(Node& node) const { return node.children[overlay ? 0 : 1].get(); }
    Node* deco(Node& node) const { return node.children[overlay ? 1 : 0].get(); }
    // Emptiness, layout priority and z-index come from the content alone, so adding a decoration
    // does not change how the view takes part in its container.
    bool isEmpty(const Node& node) const override
    {
        const Node& m = *node.children[overlay ? 0 : 1];
        return m.desc->isEmpty(m);
    }
    double layoutPriority(const Node& node) const override
    {
        const Node& m = *node.children[overlay ? 0 : 1];
        return m.desc->layoutPriority(m);
    }
    double zIndex(const Node& node) const override
    {
        const Node& m = *node.children[overlay ? 0 : 1];
        return m.desc->zIndex(m);
    }
    // Only the content is measured. A large decoration therefore never makes the view larger.
    Size sizeThatFits(Node& node, ProposedSize p) const override { return main(node)->sizeThatFits(p); }
    // The content fills the frame. The decoration is only offered the frame's size, may answer
    // with a smaller or larger one, and is then aligned by its guides in the same way as a child
    // of FramePrimitive.
    void place(Node& node, Rect f) const override
    {
        main(node)->place(f);
        Node* d = deco(node);
        Size s = d->sizeThatFits({f.width, f.height});
        double x = alignment.horizontal.value({f.width, f.height}) - d->horizontalGuide(alignment.horizontal, s);
        double y = alignment.vertical.value({f.width, f.height}) - d->verticalGuide(alignment.vertical, s);
        d->place({f.x + x, f.y + y, s.width, s.height});
    }
    // The content occupies the whole frame, so its guides need no shift here.
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment g, Size size) const override
    {
        return main(node)->desc->horizontalGuide(*main(node), g, size);
    }
    std::optional<double> verticalGuide(Node& node, VerticalAlignment g, Size size) const override
    {
        return main(node)->desc->verticalGuide(*main(node), g, size);
    }
};

// The shift is applied only when the child is placed. Measuring does not see dx and dy, so the
// space set aside for the view is the same as without the offset.
struct OffsetPrimitive final : Wrapper {
    double dx = 0, dy = 0;
    const char* kind() const override { return "Offset"; }
    void place(Node& node, Rect f) const override { child(node)->place(f.offsetBy(dx, dy)); }
};

// Drawing effects around the content; layout passes through.
struct EffectPrimitive final : Wrapper {
    // Decides which of the fields below are used; the others keep their defaults.
    enum class Kind { opacity, scale, rotation, blur, shadow, clip, mask, blend, group, hidden };
    Kind effect = Kind::opacity;
    // Shared by several effects: a is the opacity, the horizontal scale, the rotation in radians,
    // the blur radius or the shadow radius, and b is the vertical scale.
    double a = 1, b = 1;
    UnitPoint anchor;
    Color color;
    // The shadow's displacement.
    double x = 0, y = 0;
    bool opaque = false;
    // Used for clipping. When empty, drawing clips to the rectangle of the frame.
    std::optional<Shape> shape;
    View maskView;
    BlendMode blendMode = BlendMode::normal;

    const char* kind() const override { return "Effect"; }
    std::vector<ChildSpec> children(Node& node) const override
    {
        auto out = Wrapper::children(node);
        // The mask is the second child, where draw() looks for it. Its key prefix keeps it apart
        // from content of the same kind.
        if (effect == Kind::mask)
            out.push_back(ChildSpec{"mask:" + kindKey(maskView), maskView});
        return out;
    }
    void place(Node& node, Rect f) const override
    {
        // Content and mask get the same frame, so the mask's coordinates match what it covers.
        for (auto& c : node.children)
            c->place(f);
    }
    // Animatable values start their moves when the change is made, not when it is first drawn.
    void didUpdate(Node& node, const Primitive*) const override
    {
        // The channel names must be the same as those draw() reads, since that is how the move
        // started here reaches the screen. Effects in the default branch have no channels and take
        // new values at once.
        switch (effect) {
        case Kind::opacity: node.animated("opacity", a); break;
        case Kind::scale:
            node.animated("scaleX", a);
            node.animated("scaleY", b);
            break;
        case Kind::rotation: node.animated("rotation", a); break;
        case Kind::blur: node.animated("blur", a); break;
        default: break;
        }
    }
    bool allowsHitTesting(const Node&) const override { return effect != Kind::hidden; }
    bool clipsHitTesting(const Node&) const override { return effect == Kind::clip; }
    // Maps a point into the content's coordinates by undoing the scale or rotation, so that hits
    // land where the content is seen. With a scale of 2 around (50, 50), the point (70, 50)
    // becomes (60, 50). It uses the target values a and b and not the animated ones.
    std::optional<Point> contentPoint(const Node& node, Point p) const override
    {
        if (effect != Kind::scale && effect != Kind::rotation)
            return p;
        const Rect& r = node.frame;
        double ax = r.x + anchor.x * r.width, ay = r.y + anchor.y * r.height;
        // QTransform applies the step added last to a point first: the anchor moves to the origin,
        // the scale or rotation follows, and the anchor moves back. draw() builds its transform in
        // the same order.
        QTransform shown;
        shown.translate(ax, ay);
        if (effect == Kind::scale)
            shown.scale(a, b);
        else
            shown.rotateRadians(a);
        shown.translate(-ax, -ay);
        bool invertible = false;
        QPointF local = shown.inverted(&invertible).map(QPointF(p.x, p.y));
        // A scale of 0 on either axis has no inverse, so no point of the content corresponds to p.
        if (!invertible)
            return std::nullopt;
        return Point{local.x(), local.y()};
    }
    // Clipping can only exclude points. Outside the frame or shape the answer is false; inside it
    // is nullopt, which leaves the decision open, and never true.
    std::optional<bool> contains(const Node& node, Point p) const override
    {
        if (effect != Kind::clip)
            return std::nullopt;
        if (!node.frame.contains(p))
            return false;
        if (!shape)
            return std::nullopt;
        QPainterPath path = toQPath(shape->path(node.frame));
        return path.contains(QPointF(p.x, p.y)) ? std::nullopt : std::optional(false);
    }

    void draw(Node& node, Painter& painter) const override
    {
        if (effect == Kind::hidden)
            return;
        QPainter& q = painter.qt();
        Rect r = painter.presented(node);
        Node* content = child(node);
        switch (effect) {
        case Kind::opacity: {
            double o = node.animated("opacity", a);
            // Nothing would be visible, so the content is not drawn at all.
            if (o <= 0)
                return;
            // Content without children is drawn directly with the painter's opacity multiplied in,
            // so 0.5 inside 0.5 gives 0.25. Content with children goes through a layer and fades
            // as one picture; drawn directly at half opacity, overlapping children would show
            // through one another.
            if (content && content->children.empty()) {
                q.save();
                q.setOpacity(q.opacity() * o);
                painter.drawNode(*content);
                q.restore();
            } else {
                Painter::LayerEffects fx;
                fx.opacity = o;
                fx.bounds = r;
                painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
            }
            return;
        }
        case Kind::scale:
        case Kind::rotation: {
            // For a rotation sx holds the angle in radians and sy is not used.
            double sx = node.animated(effect == Kind::scale ? "scaleX" : "rotation", a);
            double sy = effect == Kind::scale ? node.animated("scaleY", b) : 0;
            double ax = r.x + anchor.x * r.width, ay = r.y + anchor.y * r.height;
            // Moves the anchor to the origin, transforms and moves back, so the anchor point stays
            // where it is. The save and restore keep the transform from reaching whatever is drawn
            // next.
            q.save();
            q.translate(ax, ay);
            if (effect == Kind::scale)
                q.scale(sx, sy);
            else
                q.rotate(sx * 180 / M_PI);
            q.translate(-ax, -ay);
            painter.drawNode(*content);
            q.restore();
            return;
        }
        case Kind::blur: {
            double radius = node.animated("blur", a);
            // A radius this small is drawn straight to the painter, which spares the layer. It
            // also covers the end of an animation down to 0.
            if (radius <= 0.01) {
                painter.drawNode(*content);
                return;
            }
            Painter::LayerEffects fx;
            fx.blur = radius;
            fx.blurOpaque = opaque;
            fx.bounds = r;
            painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
            return;
        }
        case Kind::shadow: {
            Painter::LayerEffects fx;
            fx.shadowColor = color;
            fx.shadowRadius = a;
            fx.shadowX = x;
            fx.shadowY = y;
            fx.bounds = r;
            painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
            return;
        }
        case Kind::clip: {
            // IntersectClip narrows a clip set by an outer view instead of replacing it, and
            // restore() brings the outer one back for later drawing.
            q.save();
            if (shape)
                q.setClipPath(toQPath(shape->path(r)), Qt::IntersectClip);
            else
                q.setClipRect(QRectF(r.x, r.y, r.width, r.height), Qt::IntersectClip);
            painter.drawNode(*content);
            q.restore();
            return;
        }
        case Kind::mask: {
            Node* m = node.children.size() > 1 ? node.children[1].get() : nullptr;
            // fx.mask below points at this local function object, so it has to stay alive until
            // painter.layer() returns. Without a mask node it draws nothing.
            std::function<void(Painter&)> drawMask = [m](Painter& p) {
                if (m)
                    p.drawNode(*m);
            };
            Painter::LayerEffects fx;
            fx.mask = &drawMask;
            fx.bounds = r;
            painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
            return;
        }
        // A compositing group is a layer with the default blend mode: the content is put together
        // on its own first and then drawn as one.
        case Kind::blend:
        case Kind::group: {
            Painter::LayerEffects fx;
            fx.blendMode = blendMode;
            fx.bounds = r;
            painter.layer(fx, [&](Painter& p) { p.drawNode(*content); });
            return;
        }
        case Kind::hidden: return;
        }
    }
};

// change receives the environment of the outer node and returns the one its content gets. In a
// chain the call nearest to the view runs last and so has the final say on a key that both set.
struct EnvironmentPrimitive final : Wrapper {
    std::function<EnvironmentValues(const EnvironmentValues&)> change;
    const char* kind() const override { return "Environment"; }
    EnvironmentValues childEnvironment(Node&, const EnvironmentValues& env) const override { return change(env); }
};

// Handlers and attributes attached to the content; layout passes through.
struct AttachPrimitive final : Wrapper {
    // Each modifier call creates its own AttachPrimitive with only its own fields set, so an unset
    // field means that this node has nothing to say on the matter.
    std::function<void()> onTap;
    int taps = 1;
    std::function<void(bool)> onHover;
    // Belongs with onKey, which runs only for this key. If onAnyKey is set, it takes every press
    // and these two are not consulted.
    std::optional<Key> key;
    std::function<KeyPressResult()> onKey;
    std::function<KeyPressResult(const KeyPress&)> onAnyKey;
    std::optional<std::string> tooltipText;
    std::optional<Binding<bool>> focusBinding;
    bool focusable = false;
    std::function<void()> onAppear;
    std::function<void()> onDisappear;
    std::function<void(Size)> onSize;
    std::optional<PointerStyle> pointer;
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> hint;
    // Unset counts the same as false. Only true hides the content from accessibility.
    std::optional<bool> hiddenFromAccessibility;
    std::optional<AccessibilityTrait> trait;
    std::optional<Shape> contentShape;
    std::optional<bool> hitTesting;
    std::optional<double> priority;
    std::optional<double> z;
    std::optional<HorizontalAlignment> hGuide;
    std::optional<VerticalAlignment> vGuide;
    // Serves hGuide and vGuide alike. The alignmentGuide() overloads set just one of the two in a
    // primitive, so there is no doubt which guide the function computes.
    std::function<double(ViewDimensions)> guideValue;
    std::optional<std::string> tagValue;
    std::optional<Transition> transition;

    // A node with a transition reports another kind, so it can be told from other attachments by
    // its kind alone.
    const char* kind() const override { return transition ? "Transition" : "Attach"; }

    double layoutPriority(const Node& node) const override
    {
        if (priority)
            return *priority;
        return Wrapper::layoutPriority(node);
    }
    double zIndex(const Node& node) const override
    {
        if (z)
            return *z;
        return Wrapper::zIndex(node);
    }
    // An explicit guide replaces whatever the content would report for that alignment; other
    // alignments are still passed on.
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment g, Size size) const override
    {
        if (hGuide && *hGuide == g)
            return guideValue({size.width, size.height});
        return Wrapper::horizontalGuide(node, g, size);
    }
    std::optional<double> verticalGuide(Node& node, VerticalAlignment g, Size size) const override
    {
        if (vGuide && *vGuide == g)
            return guideValue({size.width, size.height});
        return Wrapper::verticalGuide(node, g, size);
    }
    bool allowsHitTesting(const Node&) const override { return hitTesting.value_or(true); }
    // Unlike the clip effect, a content shape settles the question both ways: a point inside it is
    // a hit even where the content draws nothing, and a point outside is not. The frame is checked
    // first, so a shape that extends past it does not enlarge the target.
    std::optional<bool> contains(const Node& node, Point p) const override
    {
        if (!contentShape)
            return std::nullopt;
        if (!node.frame.contains(p))
            return false;
        return toQPath(contentShape->path(node.frame)).contains(QPointF(p.x, p.y));
    }
    bool isTapTarget(const Node&) const override { return onTap != nullptr; }
    int tapCount(const Node&) const override { return taps; }
    void activate(Node&) const override
    {
        if (onTap)
            onTap();
    }
    // The result says whether a handler was here to take the change.
    bool hoverChanged(Node&, bool inside) const override
    {
        if (!onHover)
            return false;
        onHover(inside);
        return true;
    }
    std::optional<std::string> tooltip(const Node&) const override { return tooltipText; }
    std::optional<PointerStyle> pointerStyle(const Node&, Point) const override { return pointer; }
    // Returns the handler's own answer, so a handler may run and still report the press as
    // ignored.
    KeyPressResult keyPress(Node&, const KeyPress& press) const override
    {
        if (onAnyKey)
            return onAnyKey(press);
        if (key && onKey && *key == press.key)
            return onKey();
        return KeyPressResult::ignored;
    }
    bool acceptsFocus(const Node&) const override { return focusable; }
    void focusChanged(Node&, bool focused) const override
    {
        // Writes only on a real difference. When the binding itself caused the focus move, it
        // already holds the value and is not set a second time.
        if (focusBinding && focusBinding->get() != focused)
            focusBinding->set(focused);
    }
    void draw(Node& node, Painter& painter) const override
    {
        // The content comes first so that the ring lies on top of it.
        drawContent(node, painter);
        if (focusable && node.graph.focused() == &node && node.graph.showsFocusRing() && !bindsFocus(node))
            drawFocusRing(painter, painter.presented(node));
    }
    // A view that binds its focus to state draws its own focused look.
    bool bindsFocus(const Node& node) const
    {
        // Climbs from this node through directly enclosing attachments and stops at the first
        // parent of another type. With focusable().focused(b) the outer node has the binding and
        // is found; with padding between the two calls it is not.
        for (const Node* n = &node; n; n = n->parent) {
            auto* attached = dynamic_cast<const AttachPrimitive*>(n->desc.get());
            if (!attached)
                return false;
            if (attached->focusBinding)
                return true;
        }
        return false;
    }
    static void drawFocusRing(Painter& painter, Rect frame)
    {
        constexpr double width = 3;
        constexpr double cornerRadius = 6;
        QPainter& qt = painter.qt();
        qt.save();
        qt.setRenderHint(QPainter::Antialiasing);
        qt.setBrush(Qt::NoBrush);
        qt.setPen(QPen(QColor(0, 122, 255, 128), width));
        // The stroke is centred on the path, so the path is moved out by half the pen width. With
        // a width of 3 it lies 1.5 outside the frame and the ring covers the 3 units just beyond
        // the edge, without hiding content.
        const double outset = width / 2;
        qt.drawRoundedRect(QRectF(frame.x - outset, frame.y - outset, frame.width + width, frame.height + width),
                           cornerRadius, cornerRadius);
        qt.restore();
    }
    bool hidesAccessibility() const { return hiddenFromAccessibility.value_or(false); }
    std::optional<std::string> accessibilityLabel(const Node&) const override
    {
        return hidesAccessibility() ? std::nullopt : label;
    }
    // Fills only the texts that are still missing, so the first node asked wins, while traits from
    // several nodes add up. A hidden node contributes nothing.
    void describeAccessibility(const Node&, AccessibilityDescription& description) const override
    {
        if (hidesAccessibility())
            return;
        if (!description.label)
            description.label = label;
        if (!description.value)
            description.value = value;
        if (!description.hint)
            description.hint = hint;
        if (trait)
            description.traits.push_back(*trait);
    }
    // Hiding affects only queries made for audiences other than the screen; drawing and input
    // still see the child.
    bool showsChild(const Node&, const Node&, QueryAudience audience) const override
    {
        return audience == QueryAudience::screen || !hidesAccessibility();
    }

    void didUpdate(Node& node, const Primitive*) const override
    {
        // Brings the focus in line with the binding after the update, when the nodes below this
        // one exist and can be searched for a target.
        if (focusBinding) {
            bool wants = focusBinding->get();
            Graph& g = node.graph;
            // The queued function holds the observer and not the node, because the node may be
            // gone by the time it runs; observer->node is then null and nothing happens.
            auto observer = node.observer;
            g.afterUpdate([observer, wants, &g] {
                Node* n = observer->node;
                if (!n)
                    return;
                Node* f = g.focused();
                bool inside = false;
                // Climbs from the focused node to the root to learn whether the focus is on this
                // node or somewhere below it.
                for (Node* a = f; a; a = a->parent)
                    inside = inside || a == n;
                // Focus that is already inside is left alone, so an update does not pull it back
                // from a second field to the first. Otherwise it goes to the first node that
                // accepts focus, or to this node if none does.
                if (wants && !inside) {
                    Node* target = nullptr;
                    forEachNode(*n, [&](Node& c) {
                        if (!target && c.desc->acceptsFocus(c))
                            target = &c;
                    });
                    g.setFocus(target ? target : n);
                } else if (!wants && inside) {
                    g.setFocus(nullptr);
                }
            });
        }
        // Insertion is animated only before the node has appeared and only if an animation applies
        // to it. Without one no channel is created, and drawContent() shows the content in full at
        // once.
        if (transition && !node.appeared) {
            if (auto anim = node.graph.animationFor(node)) {
                AnimatedChannel c;
                c.from = 0;
                c.to = 1;
                c.start = node.graph.now();
                c.animation = *anim;
                c.active = true;
                node.channels["transition.insert"] = c;
            }
        }
    }
    void didAppear(Node&) const override
    {
        if (onAppear)
            onAppear();
    }
    void willDisappear(Node&) const override
    {
        if (onDisappear)
            onDisappear();
    }
    void place(Node& node, Rect f) const override
    {
        Wrapper::place(node, f);
        // Reports the first size and then only changes, by comparing with the size stored in the
        // node. The action runs during layout itself and is not put off until after the update.
        if (onSize) {
            auto& last = node.extra<std::optional<Size>>();
            if (!last || *last != f.size()) {
                last = f.size();
                onSize(f.size());
            }
        }
    }
    // The content, faded, scaled and moved while a transition inserts or removes it.
    void drawContent(Node& node, Painter& painter) const
    {
        Node* content = child(node);
        if (!content)
            return;
        // Both channels use the same scale, where 1 is fully shown and 0 is fully transitioned
        // away. Removal takes precedence, so content that leaves while still arriving follows its
        // removal.
        auto insert = node.channels.find("transition.insert");
        auto remove = node.channels.find("transition.remove");
        double t = 1;
        if (remove != node.channels.end())
            t = remove->second.value(node.graph.now());
        else if (insert != node.channels.end())
            t = node.animated("transition.insert", 1);
        if (!transition || t >= 1) {
            painter.drawNode(*content);
            return;
        }
        // An animation curve may dip below 0, which would push the values below past the
        // transition's own end state. Values above 1 have already taken the plain path.
        t = std::max(0.0, t);
        Rect r = node.frame;
        // Blends from the transition's value at t = 0 to the normal value of 1 at t = 1: a
        // transition scale of 0.8 gives 0.9 halfway.
        double opacity = transition->opacity + (1 - transition->opacity) * t;
        double scale = transition->scale + (1 - transition->scale) * t;
        QPainter& q = painter.qt();
        q.save();
        q.setOpacity(q.opacity() * opacity);
        double ax = r.x + transition->anchor.x * r.width, ay = r.y + transition->anchor.y * r.height;
        // The displacement shrinks to nothing as t reaches 1: an offset of 40 is still 30 at t =
        // 0.25. It is applied before the scaling and is therefore not scaled itself.
        q.translate(transition->offset.x * (1 - t), transition->offset.y * (1 - t));
        q.translate(ax, ay);
        q.scale(scale, scale);
        q.translate(-ax, -ay);
        painter.drawNode(*content);
        q.restore();
    }
};

// Watches a value: runs an action after the update that changed it, or animates the subtree.
struct ChangePrimitive final : Wrapper {
    // The type of the value is erased, so equal and fire must come from code that knows it. equal
    // is needed once a second update arrives, and fire may be empty only if animationOnly is set.
    std::shared_ptr<const void> value;
    std::function<bool(const void*, const void*)> equal;
    std::function<void(const void*, const void*)> fire;
    bool initial = false;
    bool animationOnly = false;
    std::optional<Animation> animation;
    const char* kind() const override { return "Change"; }

    // The last value seen, kept in the node because each update may bring a new primitive with a
    // new value.
    struct Seen {
        std::shared_ptr<const void> value;
    };
    void didUpdate(Node& node, const Primitive* previous) const override
    {
        auto& seen = node.extra<Seen>();
        // The first update only records the value. With initial set the action runs as well,
        // receiving the same value as both old and new.
        if (!seen.value) {
            seen.value = value;
            if (initial && fire) {
                auto v = value;
                auto f = fire;
                node.graph.afterUpdate([v, f] { f(v.get(), v.get()); });
            }
            return;
        }
        (void)previous;
        if (equal(seen.value.get(), value.get()))
            return;
        // Stores the new value before anything is queued, so the next update compares against it.
        // The old one stays alive through the shared pointer captured below until the action has
        // run.
        auto old = std::exchange(seen.value, value);
        // The animation is registered at once and not after the update, since it has to apply to
        // changes made in the subtree. Without an animation the change is only recorded.
        if (animationOnly) {
            if (animation)
                node.graph.registerScopedAnimation(node, *animation);
            return;
        }
        auto v = value;
        auto f = fire;
        node.graph.afterUpdate([old, v, f] { f(old.get(), v.get()); });
    }
};

// Starts work when the view appears and again when its id changes. A null id means the work starts
// only on appearance.
struct TaskPrimitive final : Wrapper {
    std::shared_ptr<const void> id;
    std::function<bool(const void*, const void*)> equal;
    std::function<void(std::stop_token)> work;
    const char* kind() const override { return "Task"; }
    struct Seen {
        std::shared_ptr<const void> id;
    };
    void didAppear(Node& node) const override
    {
        node.extra<Seen>().id = id;
        node.graph.startTask(node, "task", work);
    }
    void didUpdate(Node& node, const Primitive*) const override
    {
        // Before the node has appeared there is nothing to restart: didAppear() starts the work,
        // and starting it here too would run it twice.
        if (!node.appeared || !id)
            return;
        auto& seen = node.extra<Seen>();
        // A node that had no id until now has nothing to compare, so gaining one starts the work
        // again.
        if (seen.id && equal(seen.id.get(), id.get()))
            return;
        seen.id = id;
        node.graph.startTask(node, "task", work);
    }
};

// What a sheet's content asks of its presentation; layout and drawing pass through.
struct PresentationOptionsPrimitive final : Wrapper {
    PresentationOptions options;
    const char* kind() const override { return "PresentationOptions"; }
    // Points into this primitive, so the result is valid only as long as the primitive is.
    const PresentationOptions* presentationOptions() const override { return &options; }
};

// The content is drawn and takes events; assistive technologies see the representation, laid
// out in the same frame, instead.
struct AccessibilityRepresentationPrimitive final : Wrapper {
    View representation;
    const char* kind() const override { return "AccessibilityRepresentation"; }
    std::vector<ChildSpec> children(Node& node) const override
    {
        auto out = Wrapper::children(node);
        // The representation lies in the same frame as the content. Hit testing is switched off
        // for it so that the pointer reaches the content.
        out.push_back(ChildSpec{"representation:" + kindKey(representation), representation.allowsHitTesting(false)});
        return out;
    }
    void place(Node& node, Rect f) const override
    {
        for (auto& c : node.children)
            c->place(f);
    }
    // Draws the content alone; the second child is laid out but never painted from here.
    void draw(Node& node, Painter& painter) const override { painter.drawNode(*child(node)); }
    bool showsChild(const Node& node, const Node& c, QueryAudience audience) const override
    {
        const bool isContent = &c == node.children.front().get();
        // True for the content when the audience is the screen and for the representation
        // otherwise, so each audience sees exactly one of the two.
        return isContent == (audience == QueryAudience::screen);
    }
};

// Sheets, popovers and alerts: content kept as presented children while the flag is set.
struct PresentationPrimitive final : Wrapper {
    Presentation::Kind presentation = Presentation::Kind::sheet;
    std::function<bool()> isPresented;
    std::function<std::string()> identity;
    // Handed to the graph together with the content, as the way to reset the state behind
    // isPresented.
    std::function<void()> dismiss;
    std::function<View()> makeContent;
    const char* kind() const override { return "Presentation"; }

    // Besides naming the ordinary child, this keeps the presentation up to date. The presented
    // content goes into node.presented and not into the returned list, so it takes no part in the
    // layout or drawing of the view it is attached to.
    std::vector<ChildSpec> children(Node& node) const override
    {
        bool shown = isPresented();
        std::vector<ChildSpec> content;
        if (shown) {
            View v = makeContent();
            // The identity is part of the key. A sheet going from item "a" to item "b" gets
            // another key even if its content is of the same kind, so it is not matched with the
            // old one.
            content.push_back(ChildSpec{(identity ? identity() : std::string("content")) + ":" + kindKey(v), v});
        }
        Graph& g = node.graph;
        // Runs even when nothing is shown, since the empty list is what removes earlier content.
        // It must come before setPresentation(), which needs the new front node.
        g.reconcileList(node, node.presented, std::move(content));
        if (shown && !node.presented.empty())
            g.setPresentation(node, presentation, node.presented.front().get(), dismiss);
        else
            g.clearPresentation(node, presentation);
        return Wrapper::children(node);
    }
    // Once the view has gone, children() no longer runs for it, so the presentation is withdrawn
    // here.
    void willDisappear(Node& node) const override { node.graph.clearPresentation(node, presentation); }
};

} // namespace

// Sets the content on a freshly made primitive. The primitive should not be changed after this, as
// the returned View shares it.
View wrap(const View& content, std::shared_ptr<Wrapper> w)
{
    w->content = content;
    return View(std::move(w));
}

// configure runs before this returns, which is why the callers below may capture their parameters
// by reference and move from them.
template <class F>
View attach(const View& content, F configure)
{
    auto p = std::make_shared<AttachPrimitive>();
    configure(*p);
    return wrap(content, p);
}

// Without configure the effect keeps the default field values, which is all that clipped(),
// compositingGroup() and hidden() need.
View effect(const View& content, EffectPrimitive::Kind kind, std::function<void(EffectPrimitive&)> configure = nullptr)
{
    auto p = std::make_shared<EffectPrimitive>();
    p->effect = kind;
    if (configure)
        configure(*p);
    return wrap(content, p);
}

View presentationView(const View& content, Presentation::Kind kind, std::function<bool()> isPresented,
                      std::function<std::string()> identity, std::function<void()> dismiss,
                      std::function<View()> makeContent)
{
    auto p = std::make_shared<PresentationPrimitive>();
    p->presentation = kind;
    p->isPresented = std::move(isPresented);
    p->identity = std::move(identity);
    p->dismiss = std::move(dismiss);
    p->makeContent = std::move(makeContent);
    return wrap(content, p);
}

// Looks for a tag from the outermost modifier inward, so tag("a").tag("b") yields "b". The search
// ends at the first primitive that is not a Wrapper: a tag applied after background() is found,
// one applied before it is not. It reads the description only and needs no nodes.
std::optional<std::string> tagOf(const View& view)
{
    const Primitive* p = view.primitive().get();
    while (p) {
        if (auto* a = dynamic_cast<const AttachPrimitive*>(p); a && a->tagValue)
            return a->tagValue;
        auto* w = dynamic_cast<const Wrapper*>(p);
        if (!w)
            break;
        p = w->content.primitive().get();
    }
    return std::nullopt;
}

} // namespace detail

using namespace detail;

View View::padding(double length) const
{
    return padding(EdgeInsets{length, length, length, length});
}
View View::padding(Edge edges, double length) const
{
    // The values are in the order top, leading, bottom, trailing. Padding of 8 on the leading edge
    // alone gives 0, 8, 0, 0.
    return padding(EdgeInsets{contains(edges, Edge::top) ? length : 0, contains(edges, Edge::leading) ? length : 0,
                              contains(edges, Edge::bottom) ? length : 0,
                              contains(edges, Edge::trailing) ? length : 0});
}
View View::padding(EdgeInsets insets) const
{
    auto p = std::make_shared<PaddingPrimitive>();
    p->insets = insets;
    return wrap(*this, p);
}
View View::frame(FrameOptions options) const
{
    auto p = std::make_shared<FramePrimitive>();
    p->o = options;
    return wrap(*this, p);
}
View View::fixedSize(bool horizontal, bool vertical) const
{
    auto p = std::make_shared<FixedSizePrimitive>();
    p->horizontal = horizontal;
    p->vertical = vertical;
    return wrap(*this, p);
}
View View::layoutPriority(double priority) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.priority = priority; });
}
View View::alignmentGuide(HorizontalAlignment guide, std::function<double(ViewDimensions)> value) const
{
    return attach(*this, [&](AttachPrimitive& a) {
        a.hGuide = guide;
        a.guideValue = std::move(value);
    });
}
View View::alignmentGuide(VerticalAlignment guide, std::function<double(ViewDimensions)> value) const
{
    return attach(*this, [&](AttachPrimitive& a) {
        a.vGuide = guide;
        a.guideValue = std::move(value);
    });
}
View View::offset(double x, double y) const
{
    auto p = std::make_shared<OffsetPrimitive>();
    p->dx = x;
    p->dy = y;
    return wrap(*this, p);
}
View View::zIndex(double z) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.z = z; });
}

// Builds the view directly and not through wrap(), because the primitive has a decoration beside
// its content and is no Wrapper. overlay() does the same with the flag set.
View View::background(View content, Alignment alignment) const
{
    auto p = std::make_shared<DecorationPrimitive>();
    p->content = *this;
    p->decoration = std::move(content);
    p->alignment = alignment;
    return View(p);
}
View View::overlay(View content, Alignment alignment) const
{
    auto p = std::make_shared<DecorationPrimitive>();
    p->content = *this;
    p->decoration = std::move(content);
    p->alignment = alignment;
    p->overlay = true;
    return View(p);
}

// The basis for modifiers that must compute a value from the one in force, as fontWeight() and
// monospacedDigit() do, instead of setting a fixed one.
View View::transformEnvironment(std::function<EnvironmentValues(const EnvironmentValues&)> change) const
{
    auto p = std::make_shared<EnvironmentPrimitive>();
    p->change = std::move(change);
    return wrap(*this, p);
}
View View::foregroundStyle(ShapeStyle style) const
{
    return environment<ForegroundStyleKey>(std::optional<ShapeStyle>(std::move(style)));
}
View View::tint(Color color) const
{
    return environment<TintKey>(color);
}
View View::font(Font font) const
{
    return environment<FontKey>(font);
}
View View::fontWeight(Font::Weight weight) const
{
    // Reads the font that arrives from outside and changes only its weight. The result therefore
    // follows a font set further out, while a font set closer to the text replaces it, weight
    // included.
    return transformEnvironment(
        [weight](const EnvironmentValues& env) { return env.with<FontKey>(env.get<FontKey>().withWeight(weight)); });
}
View View::monospacedDigit() const
{
    return transformEnvironment(
        [](const EnvironmentValues& env) { return env.with<FontKey>(env.get<FontKey>().monospacedDigit()); });
}
View View::tracking(double tracking) const
{
    return environment<TrackingKey>(tracking);
}
View View::lineLimit(std::optional<int> limit) const
{
    return environment<LineLimitKey>(LineLimitKey::Value{std::nullopt, limit});
}
View View::lineLimit(int min, int max) const
{
    return environment<LineLimitKey>(LineLimitKey::Value{min, max});
}
View View::truncationMode(TruncationMode mode) const
{
    return environment<TruncationModeKey>(mode);
}
View View::multilineTextAlignment(TextAlignment alignment) const
{
    return environment<MultilineTextAlignmentKey>(alignment);
}
View View::lineSpacing(double spacing) const
{
    return environment<LineSpacingKey>(spacing);
}
View View::textSelection(TextSelectability selectability) const
{
    return environment<TextSelectionKey>(selectability);
}
// Can only disable. disabled(false) returns the view as it is, so it does not re-enable a view
// inside a disabled parent.
View View::disabled(bool disabled) const
{
    if (!disabled)
        return *this;
    return environment<IsEnabledKey>(false);
}

View View::opacity(double value) const
{
    return effect(*this, EffectPrimitive::Kind::opacity, [value](EffectPrimitive& e) { e.a = value; });
}
View View::shadow(Color color, double radius, double x, double y) const
{
    return effect(*this, EffectPrimitive::Kind::shadow, [=](EffectPrimitive& e) {
        e.color = color;
        e.a = radius;
        e.x = x;
        e.y = y;
    });
}
View View::blur(double radius, bool opaque) const
{
    return effect(*this, EffectPrimitive::Kind::blur, [=](EffectPrimitive& e) {
        e.a = radius;
        e.opaque = opaque;
    });
}
View View::scaleEffect(double scale, UnitPoint anchor) const
{
    return scaleEffect(scale, scale, anchor);
}
View View::scaleEffect(double x, double y, UnitPoint anchor) const
{
    return effect(*this, EffectPrimitive::Kind::scale, [=](EffectPrimitive& e) {
        e.a = x;
        e.b = y;
        e.anchor = anchor;
    });
}
View View::rotationEffect(Angle angle, UnitPoint anchor) const
{
    return effect(*this, EffectPrimitive::Kind::rotation, [=](EffectPrimitive& e) {
        // Stored in radians, which contentPoint() uses directly and draw() converts to degrees.
        e.a = angle.radians;
        e.anchor = anchor;
    });
}
View View::clipShape(const Shape& shape) const
{
    return effect(*this, EffectPrimitive::Kind::clip, [&](EffectPrimitive& e) { e.shape = shape; });
}
View View::clipped() const
{
    // No shape is set, which makes the clip use the frame's rectangle.
    return effect(*this, EffectPrimitive::Kind::clip);
}
View View::mask(View mask) const
{
    return effect(*this, EffectPrimitive::Kind::mask, [&](EffectPrimitive& e) { e.maskView = std::move(mask); });
}
View View::blendMode(BlendMode mode) const
{
    return effect(*this, EffectPrimitive::Kind::blend, [=](EffectPrimitive& e) { e.blendMode = mode; });
}
View View::compositingGroup() const
{
    return effect(*this, EffectPrimitive::Kind::group);
}
View View::hidden() const
{
    return effect(*this, EffectPrimitive::Kind::hidden);
}

View View::contentShape(const Shape& shape) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.contentShape = shape; });
}
View View::allowsHitTesting(bool enabled) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.hitTesting = enabled; });
}
View View::onTapGesture(std::function<void()> action, int count) const
{
    return attach(*this, [&](AttachPrimitive& a) {
        a.onTap = std::move(action);
        a.taps = count;
    });
}
View View::onHover(std::function<void(bool)> action) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.onHover = std::move(action); });
}
View View::onKeyPress(Key key, std::function<KeyPressResult()> action) const
{
    return attach(*this, [&](AttachPrimitive& a) {
        a.key = key;
        a.onKey = std::move(action);
    });
}
View View::onKeyPress(std::function<KeyPressResult(const KeyPress&)> action) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.onAnyKey = std::move(action); });
}
View View::onExitCommand(std::function<void()> action) const
{
    // The press is reported as handled whatever the action does. The action is captured by value
    // because it is called long after this method returns.
    return onKeyPress(Key::escape, [action] {
        action();
        return KeyPressResult::handled;
    });
}
View View::help(std::string tooltip) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.tooltipText = std::move(tooltip); });
}
View View::pointerStyle(PointerStyle style) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.pointer = style; });
}
View View::focused(Binding<bool> focus) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.focusBinding = focus; });
}
View View::focusable(bool focusable) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.focusable = focusable; });
}
View View::onSubmit(std::function<void()> action) const
{
    return environment<SubmitActionKey>(std::move(action));
}
View View::withButtonStyle(std::function<View(View, bool, bool)> style) const
{
    return environment<ButtonStyleKey>(std::move(style));
}

View View::onAppear(std::function<void()> action) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.onAppear = std::move(action); });
}
View View::onDisappear(std::function<void()> action) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.onDisappear = std::move(action); });
}
View View::withChangeWatcher(ChangeWatcher watcher, bool initial, bool animationOnly,
                             std::optional<Animation> animation) const
{
    auto p = std::make_shared<ChangePrimitive>();
    p->value = std::move(watcher.value);
    p->equal = std::move(watcher.equal);
    p->fire = std::move(watcher.fire);
    p->initial = initial;
    p->animationOnly = animationOnly;
    p->animation = std::move(animation);
    return wrap(*this, p);
}
// Passing no comparison is fine here, because the task's didUpdate() returns on a null id before
// it would call it.
View View::task(std::function<void(std::stop_token)> work) const
{
    return withTask(nullptr, nullptr, std::move(work));
}
// A non-null id needs an equal function that can compare the objects behind two such pointers.
View View::withTask(std::shared_ptr<const void> id, std::function<bool(const void*, const void*)> equal,
                    std::function<void(std::stop_token)> work) const
{
    auto p = std::make_shared<TaskPrimitive>();
    p->id = std::move(id);
    p->equal = std::move(equal);
    p->work = std::move(work);
    return wrap(*this, p);
}
View View::onSizeChange(std::function<void(Size)> action) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.onSize = std::move(action); });
}

View View::accessibilityLabel(std::string label) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.label = std::move(label); });
}
View View::accessibilityHidden(bool hidden) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.hiddenFromAccessibility = hidden; });
}
View View::accessibilityAddTraits(AccessibilityTrait trait) const
{
    // One trait per call; repeated calls nest, and describeAccessibility() collects a trait from
    // each.
    return attach(*this, [&](AttachPrimitive& a) { a.trait = trait; });
}
View View::accessibilityValue(std::string value) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.value = std::move(value); });
}
View View::accessibilityHint(std::string hint) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.hint = std::move(hint); });
}
View View::accessibilityRepresentation(View representation) const
{
    auto p = std::make_shared<AccessibilityRepresentationPrimitive>();
    p->representation = std::move(representation);
    return wrap(*this, p);
}
View View::tag(std::string tag) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.tagValue = std::move(tag); });
}
View View::transition(Transition transition) const
{
    return attach(*this, [&](AttachPrimitive& a) { a.transition = transition; });
}

View View::sheet(Binding<bool> isPresented, std::function<View()> content) const
{
    // No identity is passed, so the content's key starts with a constant and the same sheet is
    // kept for as long as the flag is true. The binding is copied into the functions, which
    // outlive this call.
    return presentationView(
        *this, Presentation::Kind::sheet, [isPresented] { return isPresented.get(); }, nullptr,
        [isPresented] { isPresented.set(false); }, std::move(content));
}
// Having an id means the sheet is shown, and the id becomes part of the content's key. currentId
// is called afresh on each update, so it must report the current state and not one saved earlier.
View View::withItemSheet(std::function<std::optional<std::string>()> currentId, std::function<void()> dismiss,
                         std::function<View()> content) const
{
    return presentationView(
        *this, Presentation::Kind::sheet, [currentId] { return currentId().has_value(); },
        [currentId] { return currentId().value_or(""); }, std::move(dismiss), std::move(content));
}
View View::popover(Binding<bool> isPresented, std::function<View()> content) const
{
    return presentationView(
        *this, Presentation::Kind::popover, [isPresented] { return isPresented.get(); }, nullptr,
        [isPresented] { isPresented.set(false); }, std::move(content));
}

View View::alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
                 std::string message) const
{
    // Any dismissal other than a button runs the cancel button's action.
    std::function<void()> cancel;
    // If several buttons have the cancel role, the last one's action is kept; without any, cancel
    // stays empty and dismissing only clears the flag.
    for (auto& b : buttons) {
        if (b.role == ButtonRole::cancel)
            cancel = b.action;
    }
    auto dismiss = [isPresented, cancel] {
        // The flag is cleared before the action runs, so an action that sets it again to show
        // another alert is not overruled.
        isPresented.set(false);
        if (cancel)
            cancel();
    };
    // The texts, buttons and binding are copied into the content function, which is called again
    // on each update while the alert is shown.
    return presentationView(
        *this, Presentation::Kind::alert, [isPresented] { return isPresented.get(); }, nullptr, dismiss,
        [title, message, buttons, isPresented] { return alertContent(title, message, buttons, isPresented); });
}

namespace {
// Each call makes a primitive with only its own options set and the rest at their defaults, so
// chained calls leave several nested sets and not one combined set.
View withPresentationOptions(const View& content, const std::function<void(PresentationOptions&)>& configure)
{
    auto p = std::make_shared<PresentationOptionsPrimitive>();
    configure(p->options);
    return wrap(content, p);
}
} // namespace

View View::presentationDetents(std::vector<PresentationDetent> detents) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& o) { o.detents = std::move(detents); });
}
View View::presentationDetents(std::vector<PresentationDetent> detents, Binding<PresentationDetent> selection) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& o) {
        o.detents = std::move(detents);
        o.selection = std::move(selection);
    });
}
View View::presentationDragIndicator(Visibility visibility) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& o) { o.dragIndicator = visibility; });
}
View View::presentationBackground(ShapeStyle style) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& o) { o.background = std::move(style); });
}
View View::presentationCornerRadius(std::optional<double> radius) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& o) { o.cornerRadius = radius; });
}

View View::onScrollGeometryChange(std::function<void(const ScrollGeometry&)> action) const
{
    return environment<ScrollGeometryActionKey>(std::move(action));
}

} // namespace tarvik::views
