/*
 * Implements the layout and environment modifiers of View. Each call leaves the original view as
 * it is and returns a new one that holds it inside a primitive, so chained modifiers nest with the
 * last one outermost. During layout a primitive turns the size proposed to it into a proposal for
 * its child and the child's answer into its own size; place() then positions the child within the
 * final rectangle. Where a primitive insets or aligns its child, guide lookups shift the child's
 * answer by the same amount. The text, colour and font modifiers do no layout and only change the
 * environment that the content inherits.
 */
#include "TarvikViews/Internal/Modifiers.hpp"
#include "TarvikViews/Internal/Primitives.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

namespace tarvik::views {

namespace detail {

namespace {

// Shrinks what the child is offered by the insets and adds them back to what it answers. With 12
// on both sides and a proposed width of 100, the child is offered 76; if it takes 50, the padded
// size is 74.
struct PaddingPrimitive final : Wrapper {
    EdgeInsets insets;
    const char* kind() const override { return "Padding"; }
    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        double h = insets.leading + insets.trailing, v = insets.top + insets.bottom;
        // An axis without a proposal stays without one. A proposal smaller than the insets becomes
        // 0 rather than negative, so the result can then be larger than what was proposed.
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
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment g, Size size) const override
    {
        // The child answers in its own coordinates, so it is given the size without the insets and
        // its answer is moved by the leading inset. A guide the child does not define stays
        // undefined.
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

// The lower bound is applied last and so wins when the two conflict: 50 with bounds 80 and 60
// stays 50 after the upper bound and becomes 80 after the lower. An absent bound leaves the value
// alone.
double clampAxis(double v, std::optional<double> lo, std::optional<double> hi)
{
    if (hi)
        v = std::min(v, *hi);
    if (lo)
        v = std::max(v, *lo);
    return v;
}

// Handles both axes with the same rules by viewing the options as two Axis values. On each axis a
// fixed length overrides the minimum, ideal and maximum.
struct FramePrimitive final : Wrapper {
    FrameOptions o;
    const char* kind() const override { return "Frame"; }

    struct Axis {
        std::optional<double> fixed, min, ideal, max;
        // Tests whether the options are present, not their values, so a minimum of 0 still makes
        // the axis flexible.
        bool flexible() const { return min || ideal || max; }
    };
    Axis horizontal() const { return {o.width, o.minWidth, o.idealWidth, o.maxWidth}; }
    Axis vertical() const { return {o.height, o.minHeight, o.idealHeight, o.maxHeight}; }

    // What the child is offered on one axis: the fixed length if there is one, the incoming
    // proposal if the axis has no options, otherwise the proposal held within the bounds. Without
    // a proposal the ideal length stands in, if given.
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
    // The frame's own length on one axis. A minimum lets the frame shrink below the child towards
    // the proposal, and a maximum lets it grow beyond the child towards the proposal. With an
    // infinite maximum, a proposal of 300 and a child of 50 the result is 300; with only a minimum
    // of 100, a proposal of 40 and a child of 60 it is 100.
    static double result(const Axis& a, std::optional<double> p, double childSize)
    {
        if (a.fixed)
            return *a.fixed;
        if (!a.flexible())
            return childSize;
        // Without a proposal or an ideal length the child's own size takes the place of the
        // proposal, so only the bounds can change the result.
        double proposed = p ? *p : (a.ideal ? *a.ideal : childSize);
        double r = childSize;
        if (a.min)
            r = std::max(*a.min, std::min(r, proposed));
        if (a.max)
            r = std::min(*a.max, std::max(r, proposed));
        return r;
    }
    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        Axis h = horizontal(), v = vertical();
        ProposedSize inner{childProposal(h, p.width), childProposal(v, p.height)};
        // With both lengths fixed the answer does not depend on the child, which is then not
        // measured.
        if (h.fixed && v.fixed)
            return {*h.fixed, *v.fixed};
        Size s = child(node)->sizeThatFits(inner);
        return {result(h, p.width, s.width), result(v, p.height, s.height)};
    }
    void place(Node& node, Rect f) const override
    {
        Node* c = child(node);
        // The child is measured again because its proposal now comes from the final rectangle,
        // which need not match what was proposed earlier.
        ProposedSize inner{childProposal(horizontal(), f.width), childProposal(vertical(), f.height)};
        Size s = c->sizeThatFits(inner);
        // Lines up the child's guide with the same guide of the frame. For a centre guide at half
        // the width, a child of 40 in a frame of 100 starts at 50 - 20 = 30, and a child of 140
        // starts at 50 - 70 = -20, spilling out equally on both sides.
        double x = o.alignment.horizontal.value({f.width, f.height}) - c->horizontalGuide(o.alignment.horizontal, s);
        double y = o.alignment.vertical.value({f.width, f.height}) - c->verticalGuide(o.alignment.vertical, s);
        c->place({f.x + x, f.y + y, s.width, s.height});
    }
    std::optional<double> verticalGuide(Node& node, VerticalAlignment g, Size size) const override
    {
        // For these ids the frame gives no answer of its own, even if the child has one. Other
        // guides are looked up in the child below.
        if (g.id < 3)
            return std::nullopt;
        Node* c = child(node);
        ProposedSize inner{childProposal(horizontal(), size.width), childProposal(vertical(), size.height)};
        Size s = c->sizeThatFits(inner);
        auto v = c->desc->verticalGuide(*c, g, s);
        if (!v)
            return std::nullopt;
        // This is the same offset that place() gives the child for this size, so the two
        // calculations have to change together.
        double y = o.alignment.vertical.value({size.width, size.height}) - c->verticalGuide(o.alignment.vertical, s);
        return y + *v;
    }
};

struct FixedSizePrimitive final : Wrapper {
    bool horizontal = true;
    bool vertical = true;
    const char* kind() const override { return "FixedSize"; }
    // Drops the proposal on the chosen axes, so that the child answers there with the size it
    // takes when nothing is proposed.
    ProposedSize inner(ProposedSize p) const
    {
        return {horizontal ? std::nullopt : p.width, vertical ? std::nullopt : p.height};
    }
    Size sizeThatFits(Node& node, ProposedSize p) const override { return child(node)->sizeThatFits(inner(p)); }
    void place(Node& node, Rect f) const override
    {
        // The child keeps its own size even when the rectangle is smaller, and is centred on it: a
        // child of 160 in a width of 100 starts 30 before the rectangle.
        Size s = child(node)->sizeThatFits(inner({f.width, f.height}));
        child(node)->place({f.x + (f.width - s.width) / 2, f.y + (f.height - s.height) / 2, s.width, s.height});
    }
};

// Background (drawn first) or overlay (drawn last), sized to the content.
struct DecorationPrimitive final : Primitive {
    View content;
    View decoration;
    Alignment alignment;
    bool overlay = false;
    const char* kind() const override { return overlay ? "Overlay" : "Background"; }
    std::vector<ChildSpec> children(Node&) const override
    {
        // The prefixes keep the two keys distinct even when content and decoration are of the same
        // kind.
        ChildSpec main{"content:" + kindKey(content), content};
        ChildSpec deco{"decoration:" + kindKey(decoration), decoration};
        if (overlay)
            return {main, deco};
        return {deco, main};
    }
    // The positions follow the order returned by children(): an overlay has its content first, a
    // background has it second. The const methods below repeat the same choice, so all of them
    // must change together.
    Node* main(Node& node) const { return node.children[overlay ? 0 : 1].get(); }
    Node* deco(Node& node) const { return node.children[overlay ? 1 : 0].get(); }
    // Emptiness, priority and z index come from the content alone, so adding a decoration does not
    // alter how the content takes part in its parent's layout in these respects.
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
    Size sizeThatFits(Node& node, ProposedSize p) const override { return main(node)->sizeThatFits(p); }
    void place(Node& node, Rect f) const override
    {
        main(node)->place(f);
        Node* d = deco(node);
        // The decoration is offered the content's final size but may answer with another one; it
        // is then aligned by its guides and may reach past the content. It has no influence on
        // sizeThatFits().
        Size s = d->sizeThatFits({f.width, f.height});
        double x = alignment.horizontal.value({f.width, f.height}) - d->horizontalGuide(alignment.horizontal, s);
        double y = alignment.vertical.value({f.width, f.height}) - d->verticalGuide(alignment.vertical, s);
        d->place({f.x + x, f.y + y, s.width, s.height});
    }
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment g, Size size) const override
    {
        // No shift is needed, since the content is placed in exactly the rectangle of this node.
        return main(node)->desc->horizontalGuide(*main(node), g, size);
    }
    std::optional<double> verticalGuide(Node& node, VerticalAlignment g, Size size) const override
    {
        return main(node)->desc->verticalGuide(*main(node), g, size);
    }
};

// Moves the child only when it is placed. Nothing here adds the offset to a measured size, so the
// child can end up outside the rectangle its parent gave it.
struct OffsetPrimitive final : Wrapper {
    double dx = 0, dy = 0;
    const char* kind() const override { return "Offset"; }
    void place(Node& node, Rect f) const override { child(node)->place(f.offsetBy(dx, dy)); }
};

struct EnvironmentPrimitive final : Wrapper {
    // Must hold a callable, because calling an empty std::function throws std::bad_function_call.
    std::function<EnvironmentValues(const EnvironmentValues&)> change;
    const char* kind() const override { return "Environment"; }
    EnvironmentValues childEnvironment(Node&, const EnvironmentValues& env) const override { return change(env); }
};

} // namespace

// Writes the content into the given wrapper, so the wrapper must be a fresh one that no other view
// uses.
View wrap(const View& content, std::shared_ptr<Wrapper> w)
{
    w->content = content;
    return View(std::move(w));
}

} // namespace detail

using namespace detail;

View View::padding(double length) const
{
    return padding(EdgeInsets{length, length, length, length});
}
View View::padding(Edge edges, double length) const
{
    // Edges that are not named get 0; a length of 12 for the leading edge alone gives the insets
    // 0, 12, 0, 0 in the order top, leading, bottom, trailing.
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
    // The callback is moved into the primitive, so this lambda can hand it over only once. The
    // vertical overload stores its callback in the same field and differs in which guide it sets.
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

View View::background(View content, Alignment alignment) const
{
    // The primitive holds two views and is not a Wrapper, so it is filled in here instead of by
    // wrap(). An overlay differs from this only in its flag, which sets the child order.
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
    // The inherited font is read when the environment is worked out, not when the modifier is
    // called. A font set further out therefore keeps its other properties and only gets the new
    // weight, while a font set closer to the content replaces the result.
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
    // The lower bound is left unset. Passing no limit leaves both bounds unset, which replaces a
    // limit inherited from further out.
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
View View::disabled(bool disabled) const
{
    // Returns the view untouched, so disabled(false) does not enable content again that an
    // enclosing disabled(true) has switched off.
    if (!disabled)
        return *this;
    return environment<IsEnabledKey>(false);
}

} // namespace tarvik::views
