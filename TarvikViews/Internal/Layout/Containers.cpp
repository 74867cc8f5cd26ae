/*
 * Builds views that arrange other views along a line or on top of each other, pick the one that
 * fits, or hand the arrangement to a caller's layout object. The factory functions wrap a
 * primitive in a View, and that primitive then answers for its node: it expands its child views,
 * reports a size for a proposal, and places the child nodes in a frame. The primitives keep no
 * sizes between measuring and placing, so placing measures the children again with the frame as
 * the proposal, and both steps must share the same arithmetic to agree. Stacks also pass their
 * axis down through the environment, where spacers and dividers read it to choose their direction.
 */
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Layout.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik::views {

namespace detail {

// Derives the children's environment once and hands out the stored result for as long as the
// incoming one shares storage with the last input. The axis is not compared, so one instance has
// to be asked for the same axis each time. The returned reference points into this object and
// changes when a new input arrives.
const EnvironmentValues& StackEnvironment::of(const EnvironmentValues& env, int axis)
{
    if (!valid || !in.sameStorage(env)) {
        in = env;
        out = env.with<LayoutAxisKey>(axis);
        valid = true;
    }
    return out;
}

// ---- stacks ----

namespace {

// Depth has no main axis. The helpers below treat whatever is not horizontal as vertical, so code
// for depth must branch off before it reaches them.
enum class StackAxis { horizontal, vertical, depth };

double mainOf(StackAxis axis, Size size)
{
    return axis == StackAxis::horizontal ? size.width : size.height;
}
double crossOf(StackAxis axis, Size size)
{
    return axis == StackAxis::horizontal ? size.height : size.width;
}
// Turns a main and cross pair back into width and height, the reverse of mainOf and crossOf. An
// empty length stays empty, meaning nothing is proposed on that axis.
ProposedSize proposal(StackAxis axis, std::optional<double> main, std::optional<double> cross)
{
    return axis == StackAxis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}

struct StackPrimitive : Primitive {
    StackAxis axis = StackAxis::vertical;
    Alignment alignment = Alignment::center;
    // Left empty, the gap depends on the neighbours, see spacingBetween. A given value applies
    // next to spacers too.
    std::optional<double> spacing;
    std::vector<View> views;

    const char* kind() const override
    {
        return axis == StackAxis::horizontal ? "HStack" : axis == StackAxis::vertical ? "VStack" : "ZStack";
    }
    std::vector<ChildSpec> children(Node&) const override { return expand(views); }
    // The codes 1 for a row, 2 for a column and 0 for depth are the ones SpacerPrimitive and
    // DividerPrimitive test, so they must change together. The derived environment is kept on the
    // node.
    EnvironmentValues childEnvironment(Node& node, const EnvironmentValues& env) const override
    {
        return node.extra<StackEnvironment>().of(env, axis == StackAxis::horizontal ? 1
                                                      : axis == StackAxis::vertical ? 2
                                                                                    : 0);
    }

    // Leaves out children that are empty, so that they add no gap and do not affect the alignment.
    // The order of the children is kept, and the pointers are borrowed from the node. Sizes,
    // offsets and rects elsewhere are indexed by this list, not by node.children.
    std::vector<Node*> active(Node& node) const
    {
        std::vector<Node*> out;
        for (auto& child : node.children) {
            if (!child->desc->isEmpty(*child))
                out.push_back(child.get());
        }
        return out;
    }

    // Next to a spacer the default gap is 0, because the spacer itself is the gap. Title, spacer,
    // button therefore has no extra spacing, while title, button has 8 between them.
    double spacingBetween(const Node& first, const Node& second) const
    {
        if (spacing)
            return *spacing;
        if (first.desc->isSpacer() || second.desc->isSpacer())
            return 0;
        return 8;
    }

    // Divides the main length among the children and returns their sizes in the same order. Gaps
    // come off first, then higher priorities choose before lower ones, and spacers share the rest.
    // For a row offered 200 with a fixed 40 wide child and a fully flexible one, 192 remains after
    // the gap of 8; the fixed child is offered 96 and takes 40, and the other is offered the
    // remaining 152.
    std::vector<Size> distribute(const std::vector<Node*>& kids, ProposedSize offered) const
    {
        std::vector<Size> sizes(kids.size());
        std::optional<double> main = axis == StackAxis::horizontal ? offered.width : offered.height;
        std::optional<double> cross = axis == StackAxis::horizontal ? offered.height : offered.width;
        // Without a main length there is nothing to divide, so each child, spacers included, is
        // asked for the length it would like.
        if (!main) {
            for (std::size_t i = 0; i < kids.size(); ++i)
                sizes[i] = kids[i]->sizeThatFits(proposal(axis, std::nullopt, cross));
            return sizes;
        }
        double totalSpacing = 0;
        for (std::size_t i = 1; i < kids.size(); ++i)
            totalSpacing += spacingBetween(*kids[i - 1], *kids[i]);
        // This can go below zero when the gaps alone exceed the offer; the offers are clamped at
        // zero further down.
        double remaining = *main - totalSpacing;
        std::vector<double> minMain(kids.size()), maxMain(kids.size()), flexibility(kids.size()), priority(kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            // Proposals of zero and infinity reveal the shortest and longest length a child
            // accepts. The difference decides the order of service within a priority, and the
            // minimums are what gets reserved for those served later.
            minMain[i] = mainOf(axis, kids[i]->sizeThatFits(proposal(axis, 0.0, cross)));
            maxMain[i] = mainOf(axis, kids[i]->sizeThatFits(proposal(axis, infinity, cross)));
            flexibility[i] = maxMain[i] - minMain[i];
            priority[i] = kids[i]->desc->layoutPriority(*kids[i]);
        }
        // Spacers count at their minimum length while the other children are offered space, and
        // share what those leave: a title beside a spacer runs as far as it needs.
        auto isSpacer = [&](std::size_t i) { return kids[i]->desc->isSpacer(); };
        double spacersMinimum = 0;
        // Becomes the distinct priorities, highest first. Spacers are left out, so a spacer's own
        // priority has no influence.
        std::vector<double> levels;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (isSpacer(i))
                spacersMinimum += minMain[i];
            else
                levels.push_back(priority[i]);
        }
        std::sort(levels.begin(), levels.end(), std::greater<>());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        // Serves the least flexible children first, so that whatever they leave unused goes to
        // those that can still grow. The stable sort keeps child order among equals. The budget
        // left is local to the group, while remaining is shared, so each size must be subtracted
        // from both.
        auto offerInTurn = [&](std::vector<std::size_t> group, double left) {
            std::stable_sort(group.begin(), group.end(), [&](std::size_t first, std::size_t second) {
                return flexibility[first] < flexibility[second];
            });
            // When every child of the group fits at its full length, each gets at least that: an
            // even share could cut a child short when the stack is placed in exactly the length it
            // asked for (a label beside a row of a dot and a word).
            double wholeLengths = 0;
            for (std::size_t i : group)
                wholeLengths += maxMain[i];
            // The small tolerance absorbs rounding in the sums. With a finite budget, one child of
            // unlimited length is enough to make this false, and plain even shares apply.
            const bool allFit = wholeLengths <= left + 1e-6;
            for (std::size_t k = 0; k < group.size(); ++k) {
                std::size_t i = group[k];
                // An even share of what is left among the children not yet served, recomputed
                // after each one.
                double offer = std::max(0.0, left / double(group.size() - k));
                // With 100 left, a row accepting 60 to 70 and a label accepting 0 to 30, the row
                // goes first and its even share would be only 50. Since 70 and 30 fit together, it
                // is offered 70 and the label still gets 30.
                if (allFit)
                    offer = std::max(offer, maxMain[i]);
                sizes[i] = kids[i]->sizeThatFits(proposal(axis, offer, cross));
                left -= mainOf(axis, sizes[i]);
                remaining -= mainOf(axis, sizes[i]);
            }
        };
        // Each level may use what remains except the minimums of lower priorities and of the
        // spacers. With 100 to divide, no gaps and a lower priority child that needs at least 30,
        // the higher level is offered 70. Higher levels need no reservation, as their sizes have
        // already been subtracted from remaining.
        for (double level : levels) {
            std::vector<std::size_t> group;
            double reserved = spacersMinimum;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                if (isSpacer(i))
                    continue;
                if (priority[i] == level)
                    group.push_back(i);
                else if (priority[i] < level)
                    reserved += minMain[i];
            }
            offerInTurn(std::move(group), remaining - reserved);
        }
        // Spacers come last and get the true remainder. In a row of 200 with a title of 60 and a
        // spacer of minimum 8, the title is offered 192 and takes 60, and the spacer then fills
        // 140.
        std::vector<std::size_t> spacers;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (isSpacer(i))
                spacers.push_back(i);
        }
        offerInTurn(std::move(spacers), remaining);
        return sizes;
    }

    // Cross-axis offsets that line the children's guides up; returns the cross extent.
    double crossOffsets(const std::vector<Node*>& kids, const std::vector<Size>& sizes, std::vector<double>& offsets,
                        double& line) const
    {
        offsets.assign(kids.size(), 0);
        std::vector<double> guides(kids.size());
        // Starting from 0 means negative guides cannot pull the shared line before the stack's own
        // edge.
        line = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            guides[i] = axis == StackAxis::horizontal ? kids[i]->verticalGuide(alignment.vertical, sizes[i])
                                                      : kids[i]->horizontalGuide(alignment.horizontal, sizes[i]);
            line = std::max(line, guides[i]);
        }
        double extent = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            // The child with the furthest guide stays at 0 and the others move to meet it. Guides
            // at 12 and 20 give a line of 20 and offsets of 8 and 0; with cross lengths of 16 and
            // 24 the extent is 24.
            offsets[i] = line - guides[i];
            extent = std::max(extent, offsets[i] + crossOf(axis, sizes[i]));
        }
        return extent;
    }

    // Reports what the children took plus the gaps, which may be less or more than the proposal. A
    // stack with no active children has zero size.
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        auto kids = active(node);
        if (kids.empty())
            return {};
        if (axis == StackAxis::depth)
            return zSize(kids, proposal, nullptr);
        auto sizes = distribute(kids, proposal);
        double main = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            main += mainOf(axis, sizes[i]);
            if (i > 0)
                main += spacingBetween(*kids[i - 1], *kids[i]);
        }
        std::vector<double> offsets;
        double line;
        double cross = crossOffsets(kids, sizes, offsets, line);
        return axis == StackAxis::horizontal ? Size{main, cross} : Size{cross, main};
    }

    // Offers each child the whole proposal, lines up their guides on both axes and returns the box
    // around them. For centred children of 100 by 20 and 40 by 60 the guides meet at (50, 30), the
    // children start at (0, 20) and (30, 0), and the box is 100 by 60. Callers pass at least one
    // child.
    Size zSize(const std::vector<Node*>& kids, ProposedSize proposal, std::vector<Rect>* rects) const
    {
        std::vector<Size> sizes;
        double gx = 0, gy = 0;
        for (Node* kid : kids) {
            Size fitted = kid->sizeThatFits(proposal);
            sizes.push_back(fitted);
            gx = std::max(gx, kid->horizontalGuide(alignment.horizontal, fitted));
            gy = std::max(gy, kid->verticalGuide(alignment.vertical, fitted));
        }
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        std::vector<Rect> local;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            double x = gx - kids[i]->horizontalGuide(alignment.horizontal, sizes[i]);
            double y = gy - kids[i]->verticalGuide(alignment.vertical, sizes[i]);
            local.push_back({x, y, sizes[i].width, sizes[i].height});
            // The first child seeds the box, so that it encloses only the children and is not
            // stretched to include the origin.
            if (i == 0) {
                minX = x;
                minY = y;
                maxX = x + sizes[i].width;
                maxY = y + sizes[i].height;
            } else {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x + sizes[i].width);
                maxY = std::max(maxY, y + sizes[i].height);
            }
        }
        // Measuring passes null. Placing receives the rects in the order of kids, shifted so that
        // the box itself starts at (0, 0).
        if (rects) {
            for (auto& rect : local)
                rects->push_back(rect.offsetBy(-minX, -minY));
        }
        return {maxX - minX, maxY - minY};
    }

    // Fits the children to the frame actually given, which need not match an earlier proposal. The
    // frame's main length is filled from its start, and length the children do not use stays at
    // the end.
    void place(Node& node, Rect frame) const override
    {
        auto kids = active(node);
        // Empty children take no part in the layout but still get a zero-sized place at the
        // frame's origin, also when there is nothing else to place.
        for (auto& child : node.children) {
            if (child->desc->isEmpty(*child))
                child->place({frame.x, frame.y, 0, 0});
        }
        if (kids.empty())
            return;
        ProposedSize proposal{frame.width, frame.height};
        if (axis == StackAxis::depth) {
            std::vector<Rect> rects;
            Size total = zSize(kids, proposal, &rects);
            // Lines the box's alignment guide up with the same guide of the frame. When the guide
            // lies at the middle, a box 60 wide in a frame 100 wide moves by 50 - 30 = 20.
            double dx = alignment.horizontal.value({frame.width, frame.height}) -
                        alignment.horizontal.value({total.width, total.height});
            double dy = alignment.vertical.value({frame.width, frame.height}) -
                        alignment.vertical.value({total.width, total.height});
            for (std::size_t i = 0; i < kids.size(); ++i)
                kids[i]->place(rects[i].offsetBy(frame.x + dx, frame.y + dy));
            return;
        }
        auto sizes = distribute(kids, proposal);
        std::vector<double> offsets;
        double line;
        double cross = crossOffsets(kids, sizes, offsets, line);
        double frameCross = axis == StackAxis::horizontal ? frame.height : frame.width;
        // Moves all children together across the stack, so that their combined extent sits in the
        // frame as the alignment asks. The offsets between them stay as crossOffsets found them.
        // The main length is passed as 0 because only the cross length matters here.
        double shift = 0;
        if (axis == StackAxis::horizontal)
            shift = alignment.vertical.value({0, frameCross}) - alignment.vertical.value({0, cross});
        else
            shift = alignment.horizontal.value({frameCross, 0}) - alignment.horizontal.value({cross, 0});
        double cursor = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (i > 0)
                cursor += spacingBetween(*kids[i - 1], *kids[i]);
            Size fitted = sizes[i];
            if (axis == StackAxis::horizontal)
                kids[i]->place({frame.x + cursor, frame.y + shift + offsets[i], fitted.width, fitted.height});
            else
                kids[i]->place({frame.x + shift + offsets[i], frame.y + cursor, fitted.width, fitted.height});
            cursor += mainOf(axis, fitted);
        }
    }

    // Finds a vertical guide by laying the children out again at the given size, so the answer
    // matches what place does with a frame of that size. An empty result means the stack has no
    // position of its own to offer for this guide.
    std::optional<double> guideAlongCross(Node& node, bool vertical, int guideId, Size size) const
    {
        auto kids = active(node);
        if (kids.empty())
            return std::nullopt;
        ProposedSize proposal{size.width, size.height};
        auto sizes = distribute(kids, proposal);
        if (axis == StackAxis::horizontal && vertical) {
            std::vector<double> offsets;
            double line;
            crossOffsets(kids, sizes, offsets, line);
            // For the guide the row aligns by, the children already meet at this line, so no
            // single child needs to be asked.
            if (guideId == alignment.vertical.id)
                return line;
            // For another guide the first child that has one decides. The descriptor is asked
            // directly because its optional result shows when a child has none; the offset turns
            // the position into the row's coordinates.
            for (std::size_t i = 0; i < kids.size(); ++i) {
                VerticalAlignment guide{guideId};
                if (auto position = kids[i]->desc->verticalGuide(*kids[i], guide, sizes[i]))
                    return offsets[i] + *position;
            }
            return std::nullopt;
        }
        if (axis == StackAxis::vertical && vertical) {
            // Baselines of a column come from its first (or last) child.
            double cursor = 0;
            std::vector<double> starts;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                if (i > 0)
                    cursor += spacingBetween(*kids[i - 1], *kids[i]);
                starts.push_back(cursor);
                cursor += sizes[i].height;
            }
            // Only the last baseline comes from the last child; other guides come from the first.
            // With heights of 20 and 30 and a gap of 8, a last baseline at 24 in the second child
            // lies at 28 + 24 = 52 in the column.
            std::size_t i = guideId == VerticalAlignment::lastTextBaseline.id ? kids.size() - 1 : 0;
            VerticalAlignment guide{guideId};
            if (auto position = kids[i]->desc->verticalGuide(*kids[i], guide, sizes[i]))
                return starts[i] + *position;
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<double> verticalGuide(Node& node, VerticalAlignment guide, Size size) const override
    {
        // Built-in edges and centres equal their defaults; baselines and custom guides come from children.
        if (axis == StackAxis::depth || guide.id < 3)
            return std::nullopt;
        return guideAlongCross(node, true, guide.id, size);
    }
    // Only a column answers, and only for the custom guide it aligns its own children by. The
    // answer is the line where their guides meet, which lets nested columns share one guide.
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment guide, Size size) const override
    {
        if (axis != StackAxis::vertical || guide.id < 3 || !(guide == alignment.horizontal))
            return std::nullopt;
        auto kids = active(node);
        auto sizes = distribute(kids, {size.width, size.height});
        std::vector<double> offsets;
        double line;
        crossOffsets(kids, sizes, offsets, line);
        return line;
    }
};

// Flexible empty room. Stacks recognise it through isSpacer and serve it after the other children.
struct SpacerPrimitive final : Primitive {
    std::optional<double> minLength;
    const char* kind() const override { return "Spacer"; }
    bool isSpacer() const override { return true; }
    std::optional<double> spacerMinLength() const override { return minLength; }
    bool allowsHitTesting(const Node&) const override { return false; }
    // Grows along the stack's main axis only and takes no room across it; outside a row or column
    // it grows both ways. With a minimum of 8, a proposal of 0 gives 8, one of 140 gives 140, and
    // infinity gives infinity, which is how distribute learns its range. No proposal gives the
    // minimum.
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        double length = minLength.value_or(8);
        int axis = node.env.get<LayoutAxisKey>();
        if (axis == 1)
            return {std::max(length, proposal.width.value_or(length)), 0};
        if (axis == 2)
            return {0, std::max(length, proposal.height.value_or(length))};
        return {std::max(length, proposal.width.value_or(length)), std::max(length, proposal.height.value_or(length))};
    }
};

struct DividerPrimitive final : Primitive {
    const char* kind() const override { return "Divider"; }
    // In a row the line stands upright, 1 wide and as tall as offered; elsewhere it lies flat.
    // Without a proposed length it reports 0, so it does not enlarge a parent that asks for ideal
    // sizes.
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        if (node.env.get<LayoutAxisKey>() == 1)
            return {1, proposal.height.value_or(0)};
        return {proposal.width.value_or(0), 1};
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        // Black at an alpha of 30 out of 255, about 12 percent, so the background shows through.
        painter.qt().fillRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height), QColor(0, 0, 0, 30));
    }
};

// Shows one of several alternatives. The flags say which axes count when testing whether a
// candidate fits.
struct ViewThatFitsPrimitive final : Primitive {
    std::vector<View> views;
    bool horizontal = true;
    bool vertical = true;
    const char* kind() const override { return "ViewThatFits"; }
    std::vector<ChildSpec> children(Node&) const override { return expand(views); }
    // Returns the first child that fits, so the views must be listed in order of preference.
    // Offered a width of 300, candidates with ideal widths of 420, 280 and 100 lead to the second.
    // If none fits, the last is used.
    std::size_t choose(Node& node, ProposedSize proposal) const
    {
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            Node& candidate = *node.children[i];
            // A checked axis is left open so that the candidate reports its ideal length instead
            // of adapting to the offer. An unchecked axis keeps the offer, so text, for example,
            // can wrap to the real width when only height is checked.
            Size ideal = candidate.sizeThatFits(
                {horizontal ? std::nullopt : proposal.width, vertical ? std::nullopt : proposal.height});
            // An axis that is not checked or has no offered length counts as fitting. The
            // tolerance keeps rounding from rejecting an exact fit.
            bool fitsW = !horizontal || !proposal.width || ideal.width <= *proposal.width + 1e-9;
            bool fitsH = !vertical || !proposal.height || ideal.height <= *proposal.height + 1e-9;
            if (fitsW && fitsH)
                return i;
        }
        // The 0 for a node without children is not a usable index; both callers return before
        // getting here in that case.
        return node.children.empty() ? 0 : node.children.size() - 1;
    }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        if (node.children.empty())
            return {};
        return node.children[choose(node, proposal)]->sizeThatFits(proposal);
    }
    void place(Node& node, Rect frame) const override
    {
        if (node.children.empty())
            return;
        // The choice is made again from the frame, so it can differ from the one made while
        // measuring if the frame differs from the proposal.
        std::size_t chosen = choose(node, {frame.width, frame.height});
        // All alternatives remain child nodes. Those not chosen have their placed flag cleared, as
        // one of them may have been placed in an earlier pass.
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i == chosen)
                node.children[i]->place(frame);
            else
                node.children[i]->placed = false;
        }
    }
};

// Leaves sizing and placing to the caller's Layout object, which must not be null because it is
// used without a check.
struct CustomLayoutPrimitive final : Primitive {
    std::shared_ptr<const Layout> layout;
    std::vector<View> views;
    const char* kind() const override { return "CustomLayout"; }
    std::vector<ChildSpec> children(Node&) const override { return expand(views); }
    // Builds the list anew for each call, in child order. Unlike in a stack, empty children are
    // not filtered out, so the layout sees them too.
    LayoutSubviews subviews(Node& node) const
    {
        LayoutSubviews out;
        for (auto& child : node.children)
            out.emplace_back(*child);
        return out;
    }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        return layout->sizeThatFits(proposal, subviews(node));
    }
    void place(Node& node, Rect frame) const override
    {
        // The frame's size doubles as the proposal, so the layout can measure its subviews against
        // the room it really has.
        layout->placeSubviews(frame, {frame.width, frame.height}, subviews(node));
    }
};

} // namespace

} // namespace detail

using namespace detail;

namespace {
View stack(StackAxis axis, Alignment alignment, std::optional<double> spacing, std::vector<View> children)
{
    auto primitive = std::make_shared<StackPrimitive>();
    primitive->axis = axis;
    primitive->alignment = alignment;
    primitive->spacing = spacing;
    primitive->views = std::move(children);
    return View(primitive);
}
} // namespace

View HStack(std::vector<View> children)
{
    return HStack(HStackOptions{}, std::move(children));
}
View HStack(HStackOptions options, std::vector<View> children)
{
    // A row reads only the vertical half of the alignment; the horizontal centre merely fills the
    // other half. VStack does the reverse.
    return stack(StackAxis::horizontal, {HorizontalAlignment::center, options.alignment}, options.spacing,
                 std::move(children));
}
View VStack(std::vector<View> children)
{
    return VStack(VStackOptions{}, std::move(children));
}
View VStack(VStackOptions options, std::vector<View> children)
{
    return stack(StackAxis::vertical, {options.alignment, VerticalAlignment::center}, options.spacing,
                 std::move(children));
}
View ZStack(std::vector<View> children)
{
    return ZStack(ZStackOptions{}, std::move(children));
}
View ZStack(ZStackOptions options, std::vector<View> children)
{
    // The spacing has no effect here, since the depth paths never ask for a gap.
    return stack(StackAxis::depth, options.alignment, 0.0, std::move(children));
}
View Spacer(std::optional<double> minLength)
{
    auto primitive = std::make_shared<SpacerPrimitive>();
    primitive->minLength = minLength;
    return View(primitive);
}

View Divider()
{
    return View(std::make_shared<DividerPrimitive>());
}

// With both flags false each candidate counts as fitting, so the first one is shown.
View ViewThatFits(std::vector<View> children, bool horizontal, bool vertical)
{
    auto primitive = std::make_shared<ViewThatFitsPrimitive>();
    primitive->views = std::move(children);
    primitive->horizontal = horizontal;
    primitive->vertical = vertical;
    return View(primitive);
}

View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children)
{
    auto primitive = std::make_shared<CustomLayoutPrimitive>();
    primitive->layout = std::move(layout);
    primitive->views = std::move(children);
    return View(primitive);
}

Size LayoutSubview::sizeThatFits(ProposedSize proposal) const
{
    return m_node->sizeThatFits(proposal);
}

// Puts the anchor point of the subview at the given position, taking the size it chooses for the
// proposal. With position (100, 50), anchor (0.5, 0.5) and a fitted size of 40 by 20, its frame
// starts at (80, 40).
void LayoutSubview::place(Point position, UnitPoint anchor, ProposedSize proposal) const
{
    Size fitted = m_node->sizeThatFits(proposal);
    m_node->place(
        {position.x - anchor.x * fitted.width, position.y - anchor.y * fitted.height, fitted.width, fitted.height});
}

// The same value the built-in stacks rank their children by, so a custom layout can follow the
// same order.
double LayoutSubview::priority() const
{
    return m_node->desc->layoutPriority(*m_node);
}

} // namespace tarvik::views
