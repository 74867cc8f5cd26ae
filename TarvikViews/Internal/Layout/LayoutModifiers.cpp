/*
 * Turns modifier calls on a View into layers of the view tree that measure, position, decorate or
 * configure the content they hold. A call copies its arguments into a new primitive, or into an
 * AttachPrimitive, and returns a new View around the receiver. Layout then runs in two steps:
 * sizeThatFits passes a proposal down and brings a size back, and place receives a frame and
 * measures the child again to position it. The layers keep no layout results between those steps,
 * so both must derive the child's proposal by the same rules. Text and style modifiers compute no
 * layout here and only change the environment handed to the child.
 */
#include "TarvikViews/Internal/Graph/Modifiers.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

namespace tarvik::views {

namespace detail {

namespace {

// Shrinks what the child is offered by the insets and adds them back to what it answers. With 10
// on each side and 100 offered, the child is offered 80; if it takes 50, the padded size is 70.
struct PaddingPrimitive final : Wrapper {
    EdgeInsets insets;
    const char* kind() const override { return "Padding"; }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        double horizontalInsets = insets.leading + insets.trailing, verticalInsets = insets.top + insets.bottom;
        // An absent dimension stays absent, so the child still chooses its own size there. The
        // clamp keeps the offer from going negative: 15 offered with 20 of insets gives the child
        // 0, and the result is then at least 20, more than was offered.
        ProposedSize inner{
            proposal.width ? std::optional(std::max(0.0, *proposal.width - horizontalInsets)) : std::nullopt,
            proposal.height ? std::optional(std::max(0.0, *proposal.height - verticalInsets)) : std::nullopt};
        Size fitted = child(node)->sizeThatFits(inner);
        return {fitted.width + horizontalInsets, fitted.height + verticalInsets};
    }
    void place(Node& node, Rect frame) const override
    {
        child(node)->place({frame.x + insets.leading, frame.y + insets.top,
                            std::max(0.0, frame.width - insets.leading - insets.trailing),
                            std::max(0.0, frame.height - insets.top - insets.bottom)});
    }
    // The guide is asked of the child's descriptor, which may answer with nothing, and that
    // absence is passed on. A position found is in the child's coordinates, so the leading inset
    // moves it into the padded ones: 12 in the child with 10 leading becomes 22.
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment guide, Size size) const override
    {
        Size inner{size.width - insets.leading - insets.trailing, size.height - insets.top - insets.bottom};
        if (auto position = child(node)->desc->horizontalGuide(*child(node), guide, inner))
            return *position + insets.leading;
        return std::nullopt;
    }
    std::optional<double> verticalGuide(Node& node, VerticalAlignment guide, Size size) const override
    {
        Size inner{size.width - insets.leading - insets.trailing, size.height - insets.top - insets.bottom};
        if (auto position = child(node)->desc->verticalGuide(*child(node), guide, inner))
            return *position + insets.top;
        return std::nullopt;
    }
};

// The lower bound is applied last and wins when the bounds cross: 50 with lo 80 and hi 60 becomes
// 60, then 80. A missing bound does not limit.
double clampAxis(double value, std::optional<double> lo, std::optional<double> hi)
{
    if (hi)
        value = std::min(value, *hi);
    if (lo)
        value = std::max(value, *lo);
    return value;
}

// Sizes each axis on its own, either to a fixed length or flexibly between bounds, and aligns the
// child inside the result. A fixed length takes precedence over min, ideal and max on the same
// axis.
struct FramePrimitive final : Wrapper {
    FrameOptions options;
    const char* kind() const override { return "Frame"; }

    struct Axis {
        std::optional<double> fixed, min, ideal, max;
        bool flexible() const { return min || ideal || max; }
    };
    Axis horizontal() const { return {options.width, options.minWidth, options.idealWidth, options.maxWidth}; }
    Axis vertical() const { return {options.height, options.minHeight, options.idealHeight, options.maxHeight}; }

    // An axis with no options passes the offer through untouched. When nothing is offered, a
    // flexible axis proposes its ideal length if it has one and otherwise leaves the choice to the
    // child; min and max do not enter there.
    static std::optional<double> childProposal(const Axis& axis, std::optional<double> offered)
    {
        if (axis.fixed)
            return axis.fixed;
        if (!axis.flexible())
            return offered;
        if (!offered)
            return axis.ideal ? axis.ideal : std::nullopt;
        return clampAxis(*offered, axis.min, axis.max);
    }
    // Gives the frame's own length once the child has answered. With min 50, max 200, 120 offered
    // and a child of 80, the min step keeps 80 and the max step grows it to 120. With min alone
    // the frame never grows past the child to fill the offer, except up to min itself; it is the
    // max step that makes it expand.
    static double result(const Axis& axis, std::optional<double> offered, double childSize)
    {
        if (axis.fixed)
            return *axis.fixed;
        if (!axis.flexible())
            return childSize;
        // Without an offer or an ideal length the child's size stands in for the proposal, so the
        // steps below merely hold that size within the bounds.
        double proposed = offered ? *offered : (axis.ideal ? *axis.ideal : childSize);
        double size = childSize;
        if (axis.min)
            size = std::max(*axis.min, std::min(size, proposed));
        if (axis.max)
            size = std::min(*axis.max, std::max(size, proposed));
        return size;
    }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        Axis horizontalAxis = horizontal(), verticalAxis = vertical();
        ProposedSize inner{childProposal(horizontalAxis, proposal.width), childProposal(verticalAxis, proposal.height)};
        // Two fixed lengths settle the size, so the child need not be measured at all.
        if (horizontalAxis.fixed && verticalAxis.fixed)
            return {*horizontalAxis.fixed, *verticalAxis.fixed};
        Size fitted = child(node)->sizeThatFits(inner);
        return {result(horizontalAxis, proposal.width, fitted.width),
                result(verticalAxis, proposal.height, fitted.height)};
    }
    void place(Node& node, Rect frame) const override
    {
        Node* contentNode = child(node);
        ProposedSize inner{childProposal(horizontal(), frame.width), childProposal(vertical(), frame.height)};
        // The child is measured again for the final frame, which can differ from the size reported
        // earlier.
        Size fitted = contentNode->sizeThatFits(inner);
        // Lines up the frame's guide with the child's own guide. If the guide lies at 50 in the
        // frame and at 20 in the child, the child starts at 30. A child larger than the frame is
        // not cut down and can get a negative offset.
        double x = options.alignment.horizontal.value({frame.width, frame.height}) -
                   contentNode->horizontalGuide(options.alignment.horizontal, fitted);
        double y = options.alignment.vertical.value({frame.width, frame.height}) -
                   contentNode->verticalGuide(options.alignment.vertical, fitted);
        contentNode->place({frame.x + x, frame.y + y, fitted.width, fitted.height});
    }
    // Reports where a guide of the child falls inside the frame. Ids below 3 get no answer from
    // here, and neither does a guide the child itself gives no position for.
    std::optional<double> verticalGuide(Node& node, VerticalAlignment guide, Size size) const override
    {
        if (guide.id < 3)
            return std::nullopt;
        Node* contentNode = child(node);
        ProposedSize inner{childProposal(horizontal(), size.width), childProposal(vertical(), size.height)};
        Size fitted = contentNode->sizeThatFits(inner);
        auto position = contentNode->desc->verticalGuide(*contentNode, guide, fitted);
        if (!position)
            return std::nullopt;
        // Must stay the same arithmetic as in place, because the reported guide is only right if
        // it uses the offset the child is really placed with.
        double y = options.alignment.vertical.value({size.width, size.height}) -
                   contentNode->verticalGuide(options.alignment.vertical, fitted);
        return y + *position;
    }
};

// Withdraws the proposal on the chosen axes, so the child picks its own length there whatever the
// space; the other axes pass the offer through.
struct FixedSizePrimitive final : Wrapper {
    bool horizontal = true;
    bool vertical = true;
    const char* kind() const override { return "FixedSize"; }
    ProposedSize inner(ProposedSize proposal) const
    {
        return {horizontal ? std::nullopt : proposal.width, vertical ? std::nullopt : proposal.height};
    }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        return child(node)->sizeThatFits(inner(proposal));
    }
    void place(Node& node, Rect frame) const override
    {
        Size fitted = child(node)->sizeThatFits(inner({frame.width, frame.height}));
        // The child may be larger than the frame, and centring spreads the excess evenly: a 140
        // wide child in a 100 wide frame starts 20 before it.
        child(node)->place({frame.x + (frame.width - fitted.width) / 2, frame.y + (frame.height - fitted.height) / 2,
                            fitted.width, fitted.height});
    }
};

// Background (drawn first) or overlay (drawn last), sized to the content.
struct DecorationPrimitive final : Primitive {
    View content;
    View decoration;
    Alignment alignment;
    bool overlay = false;
    // Set for an overlay hanging off the content's bottom or top edge, this far from it.
    std::optional<double> hangGap;
    const char* kind() const override { return overlay ? "Overlay" : "Background"; }
    // The order of the two children is the drawing order, and main, deco and the const methods
    // below find them by index, so all of these must change together. The prefixes keep the keys
    // distinct when both views are of the same kind.
    std::vector<ChildSpec> children(Node&) const override
    {
        ChildSpec main{"content:" + kindKey(content), content};
        ChildSpec deco{"decoration:" + kindKey(decoration), decoration};
        if (overlay)
            return {main, deco};
        return {deco, main};
    }
    Node* main(Node& node) const { return node.children[overlay ? 0 : 1].get(); }
    Node* deco(Node& node) const { return node.children[overlay ? 1 : 0].get(); }
    // Emptiness, priority, z order, size and guides are all answered by the content alone, so
    // adding a decoration does not alter how the surroundings treat the view.
    bool isEmpty(const Node& node) const override
    {
        const Node& contentNode = *node.children[overlay ? 0 : 1];
        return contentNode.desc->isEmpty(contentNode);
    }
    double layoutPriority(const Node& node) const override
    {
        const Node& contentNode = *node.children[overlay ? 0 : 1];
        return contentNode.desc->layoutPriority(contentNode);
    }
    double zIndex(const Node& node) const override
    {
        const Node& contentNode = *node.children[overlay ? 0 : 1];
        return contentNode.desc->zIndex(contentNode);
    }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override { return main(node)->sizeThatFits(proposal); }
    void place(Node& node, Rect frame) const override
    {
        main(node)->place(frame);
        Node* decorationNode = deco(node);
        // A hanging overlay is measured without a proposal and takes the size it wants; alignment
        // is not used, and its left edge follows the content's.
        if (hangGap) {
            Size fitted = decorationNode->sizeThatFits({});
            const double scene = node.graph.size().height;
            double y = frame.maxY() + *hangGap;
            // Flips above the content only when it would pass the bottom of the scene and fits
            // above. In a scene 600 high, with content at 500 and 40 high, gap 4 and an overlay of
            // 100, below would end at 644, so it goes to 396. If neither side has room it stays
            // below.
            if (y + fitted.height > scene && frame.y - *hangGap - fitted.height >= 0)
                y = frame.y - *hangGap - fitted.height;
            decorationNode->place({frame.x, y, fitted.width, fitted.height});
            return;
        }
        // The content's size is only an offer to the decoration, which may answer with more and
        // then extends past the content according to the alignment.
        Size fitted = decorationNode->sizeThatFits({frame.width, frame.height});
        double x = alignment.horizontal.value({frame.width, frame.height}) -
                   decorationNode->horizontalGuide(alignment.horizontal, fitted);
        double y = alignment.vertical.value({frame.width, frame.height}) -
                   decorationNode->verticalGuide(alignment.vertical, fitted);
        decorationNode->place({frame.x + x, frame.y + y, fitted.width, fitted.height});
    }
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment guide, Size size) const override
    {
        return main(node)->desc->horizontalGuide(*main(node), guide, size);
    }
    std::optional<double> verticalGuide(Node& node, VerticalAlignment guide, Size size) const override
    {
        return main(node)->desc->verticalGuide(*main(node), guide, size);
    }
};

// The shift enters at placement alone; measuring is not overridden, so dx and dy add nothing to
// the size.
struct OffsetPrimitive final : Wrapper {
    double dx = 0, dy = 0;
    const char* kind() const override { return "Offset"; }
    void place(Node& node, Rect frame) const override { child(node)->place(frame.offsetBy(dx, dy)); }
};

struct EnvironmentPrimitive final : Wrapper {
    // Must be set before the node's environment is asked for, since calling an empty std::function
    // throws.
    std::function<EnvironmentValues(const EnvironmentValues&)> change;
    const char* kind() const override { return "Environment"; }
    EnvironmentValues childEnvironment(Node&, const EnvironmentValues& env) const override { return change(env); }
};

} // namespace

} // namespace detail

using namespace detail;

View View::padding(double length) const
{
    return padding(EdgeInsets{length, length, length, length});
}
View View::padding(Edge edges, double length) const
{
    // EdgeInsets is filled by position, in the order top, leading, bottom, trailing; edges not
    // named get 0.
    return padding(EdgeInsets{contains(edges, Edge::top) ? length : 0, contains(edges, Edge::leading) ? length : 0,
                              contains(edges, Edge::bottom) ? length : 0,
                              contains(edges, Edge::trailing) ? length : 0});
}
View View::padding(EdgeInsets insets) const
{
    auto primitive = std::make_shared<PaddingPrimitive>();
    primitive->insets = insets;
    return wrap(*this, primitive);
}
View View::frame(FrameOptions options) const
{
    auto primitive = std::make_shared<FramePrimitive>();
    primitive->options = options;
    return wrap(*this, primitive);
}
View View::fixedSize(bool horizontal, bool vertical) const
{
    auto primitive = std::make_shared<FixedSizePrimitive>();
    primitive->horizontal = horizontal;
    primitive->vertical = vertical;
    return wrap(*this, primitive);
}
View View::layoutPriority(double priority) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.priority = priority; });
}
View View::alignmentGuide(HorizontalAlignment guide, std::function<double(ViewDimensions)> value) const
{
    // The lambda captures by reference and moves value out, so attach has to run it during this
    // call and no more than once. Both overloads store their function in guideValue, and hGuide or
    // vGuide tells the axis.
    return attach(*this, [&](AttachPrimitive& attached) {
        attached.hGuide = guide;
        attached.guideValue = std::move(value);
    });
}
View View::alignmentGuide(VerticalAlignment guide, std::function<double(ViewDimensions)> value) const
{
    return attach(*this, [&](AttachPrimitive& attached) {
        attached.vGuide = guide;
        attached.guideValue = std::move(value);
    });
}
View View::offset(double x, double y) const
{
    auto primitive = std::make_shared<OffsetPrimitive>();
    primitive->dx = x;
    primitive->dy = y;
    return wrap(*this, primitive);
}
View View::zIndex(double z) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.z = z; });
}

namespace {

// Builds the primitive directly instead of through wrap, because it holds two views rather than
// one. A hangGap switches place to the hanging branch.
View decorated(const View& content, View decoration, Alignment alignment, bool overlay,
               std::optional<double> hangGap = std::nullopt)
{
    auto primitive = std::make_shared<DecorationPrimitive>();
    primitive->content = content;
    primitive->decoration = std::move(decoration);
    primitive->alignment = alignment;
    primitive->overlay = overlay;
    primitive->hangGap = hangGap;
    return View(primitive);
}

} // namespace

View View::background(View content, Alignment alignment) const
{
    return decorated(*this, std::move(content), alignment, false);
}

View View::overlay(View content, Alignment alignment) const
{
    return decorated(*this, std::move(content), alignment, true);
}

View View::overlayHanging(View content, double gap) const
{
    // The default Alignment only fills the parameter: with a gap set, place returns before reading
    // it.
    return decorated(*this, std::move(content), Alignment{}, true, gap);
}

View View::transformEnvironment(std::function<EnvironmentValues(const EnvironmentValues&)> change) const
{
    auto primitive = std::make_shared<EnvironmentPrimitive>();
    primitive->change = std::move(change);
    return wrap(*this, primitive);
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
    // Reads the font from the incoming environment and changes its weight, so a font set further
    // out keeps its other traits. Writing a fixed font here would discard them.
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
    // The minimum is left absent; an absent limit as well leaves both bounds unset.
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
    // Passing false leaves the view as it is rather than writing true, so it cannot enable content
    // again inside a disabled ancestor.
    if (!disabled)
        return *this;
    return environment<IsEnabledKey>(false);
}

} // namespace tarvik::views
