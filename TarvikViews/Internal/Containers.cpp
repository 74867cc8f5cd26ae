/*
 * Holds the default behaviour of primitives, the layout half of Node, and the basic containers
 * from groups to stacks and custom layouts. The View functions near the end just fill in a
 * primitive; its children() later turns the stored views into keyed specs for the tree. Layout
 * then runs in two directions: proposals go down and sizes come back through sizeThatFits, after
 * which place hands out frames. Containers keep no sizes between the two, so place works them out
 * again and has to follow the same rules as sizeThatFits. Nodes cache their answers, which makes
 * the repetition cheap but requires invalidateLayout when something that affects size changes.
 */
#include "TarvikViews/Internal/Graph.hpp"
#include "TarvikViews/Internal/Painter.hpp"
#include "TarvikViews/Internal/Primitives.hpp"
#include "TarvikViews/Layout.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik::views {

namespace detail {

// ---- primitive defaults ----

std::vector<ChildSpec> Primitive::children(Node&) const
{
    return {};
}
EnvironmentValues Primitive::childEnvironment(Node&, const EnvironmentValues& env) const
{
    return env;
}
void Primitive::didUpdate(Node&, const Primitive*) const
{}
void Primitive::didAppear(Node&) const
{}
void Primitive::willDisappear(Node&) const
{}
bool Primitive::isEmpty(const Node& node) const
{
    // A wrapper is as empty as its single child, so a modifier around an empty view still takes no
    // room in a stack. A node with no children counts as content here, which is why EmptyPrimitive
    // overrides this.
    if (node.children.size() != 1)
        return false;
    const Node& content = *node.children.front();
    return content.desc->isEmpty(content);
}
double Primitive::layoutPriority(const Node& node) const
{
    // Passed up through single-child wrappers, so a priority set beneath other modifiers still
    // reaches the stack that reads it.
    if (node.children.size() == 1)
        return node.children.front()->desc->layoutPriority(*node.children.front());
    return 0;
}
double Primitive::zIndex(const Node& node) const
{
    // Forwarded like the priority, so that drawingOrder sees a z-index set deeper in a chain of
    // modifiers.
    if (node.children.size() == 1)
        return node.children.front()->desc->zIndex(*node.children.front());
    return 0;
}

Size Primitive::sizeThatFits(Node& node, ProposedSize proposal) const
{
    // A leaf fills the offer and takes 0 on an axis without one; with children, the first alone
    // decides the size.
    if (node.children.empty())
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    return node.children.front()->sizeThatFits(proposal);
}

void Primitive::place(Node& node, Rect frame) const
{
    for (auto& child : node.children) {
        // Each child is measured against the frame and centred in it: a child 40 wide in a frame
        // 100 wide starts 30 in. A child larger than the frame sticks out equally on both sides.
        Size fitted = child->sizeThatFits({frame.width, frame.height});
        child->place({frame.x + (frame.width - fitted.width) / 2, frame.y + (frame.height - fitted.height) / 2,
                      fitted.width, fitted.height});
    }
}

std::optional<double> Primitive::horizontalGuide(Node& node, HorizontalAlignment guide, Size size) const
{
    if (node.children.size() != 1)
        return std::nullopt;
    Node& content = *node.children.front();
    // The content's answer is passed on unchanged, which is right only while content and wrapper
    // share an origin; a primitive that shifts its content has to override this. Returning nullopt
    // lets the node use the guide's default.
    return content.desc->horizontalGuide(content, guide, size);
}

std::optional<double> Primitive::verticalGuide(Node& node, VerticalAlignment guide, Size size) const
{
    if (node.children.size() != 1)
        return std::nullopt;
    Node& content = *node.children.front();
    return content.desc->verticalGuide(content, guide, size);
}

void Primitive::draw(Node& node, Painter& painter) const
{
    painter.drawChildren(node);
}

// ---- node layout ----

Size Node::sizeThatFits(ProposedSize proposal)
{
    // Containers ask the same child several times in one pass, with zero, infinite and final
    // offers, so answers are kept per proposal. A linear search is enough for at most twelve
    // entries.
    for (auto& [pp, s] : cache) {
        if (pp == proposal)
            return s;
    }
    Size fitted = desc->sizeThatFits(*this, proposal);
    // The entry added first is dropped, even if it was used recently.
    if (cache.size() >= 12)
        cache.erase(cache.begin());
    cache.emplace_back(proposal, fitted);
    return fitted;
}

void Node::place(Rect newFrame)
{
    // A frame that changes while an animation is in effect moves there over time.
    if (placed && !(newFrame == frame) && (channels.count("x") || graph.hasAnimationInEffect())) {
        // A node that already has an "x" channel comes through here even with no animation in
        // effect, so a move under way is given its new target. The first placement skips this, as
        // there is no earlier frame to start from.
        animated("x", newFrame.x, frame.x);
        animated("y", newFrame.y, frame.y);
        animated("w", newFrame.width, frame.width);
        animated("h", newFrame.height, frame.height);
    }
    if (!placed || !(newFrame == frame))
        needsRedraw = true;
    // Assigned after the steps above, which need the old frame as starting point and for
    // comparison.
    frame = newFrame;
    placed = true;
    // Runs even when the frame is unchanged, because the children inside may have changed size or
    // order.
    desc->place(*this, newFrame);
}

double Node::horizontalGuide(HorizontalAlignment guide, Size size)
{
    // The primitive's own answer comes first; the guide's default, worked out from the size, is
    // used when it has none.
    if (auto position = desc->horizontalGuide(*this, guide, size))
        return *position;
    return guide.value({size.width, size.height});
}

double Node::verticalGuide(VerticalAlignment guide, Size size)
{
    if (auto position = desc->verticalGuide(*this, guide, size))
        return *position;
    return guide.value({size.width, size.height});
}

void Node::invalidateLayout()
{
    // Each ancestor's cached sizes may rest on this node's, so they are cleared up to the root.
    // Siblings and descendants keep theirs.
    for (Node* ancestor = this; ancestor; ancestor = ancestor->parent)
        ancestor->cache.clear();
}

// Returns the children from back to front. The sort is stable, so equal z-indexes keep their tree
// order: 0, 1, 0 draws the first, the third, then the second. The usual case of all zeros skips
// sorting.
std::vector<Node*> drawingOrder(Node& node)
{
    std::vector<Node*> out;
    out.reserve(node.children.size());
    for (auto& child : node.children)
        out.push_back(child.get());
    if (std::any_of(out.begin(), out.end(), [](Node* child) { return child->desc->zIndex(*child) != 0; })) {
        std::stable_sort(out.begin(), out.end(), [](Node* left, Node* right) {
            return left->desc->zIndex(*left) < right->desc->zIndex(*right);
        });
    }
    return out;
}

// Goes depth first, each node before its children, and its ordinary children before its presented
// ones. The visitor must not add or remove nodes in the lists being walked.
void forEachNode(Node& node, const std::function<void(Node&)>& visit)
{
    visit(node);
    for (auto& child : node.children)
        forEachNode(*child, visit);
    for (auto& child : node.presented)
        forEachNode(*child, visit);
}

// ---- composite ----

namespace {

// A view defined by a body function. Its single child is whatever the body returns, keyed by that
// result's kind, so a body that switches to another kind of view gets a child with a different
// key.
struct CompositePrimitive final : Primitive {
    std::shared_ptr<const CompositeOps> ops;
    const char* kind() const override { return "Composite"; }
    std::vector<ChildSpec> children(Node& node) const override
    {
        ViewContext context(node);
        View body = ops->evaluate(context);
        return {ChildSpec{kindKey(body), std::move(body)}};
    }
    bool equivalent(const Primitive& other) const override
    {
        auto* same = dynamic_cast<const CompositePrimitive*>(&other);
        // Sharing the same ops settles it at once; otherwise the ops compare themselves.
        return same && (same->ops == ops || ops->equals(*same->ops));
    }
};

struct EmptyPrimitive final : Primitive {
    const char* kind() const override { return "Empty"; }
    bool isEmpty(const Node&) const override { return true; }
    Size sizeThatFits(Node&, ProposedSize) const override { return {}; }
    bool allowsHitTesting(const Node&) const override { return false; }
};

// Containers that call expand() dissolve a group into its members, so this node exists only where
// a group stands elsewhere. It then takes the largest width and height among its children, and the
// inherited place centres each one.
struct GroupPrimitive final : Primitive {
    std::vector<View> views;
    const char* kind() const override { return "Group"; }
    std::vector<ChildSpec> children(Node&) const override { return expand(views); }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        Size out;
        for (auto& child : node.children) {
            Size fitted = child->sizeThatFits(proposal);
            out.width = std::max(out.width, fitted.width);
            out.height = std::max(out.height, fitted.height);
        }
        return out;
    }
};

struct IfPrimitive final : Primitive {
    bool condition = true;
    View then;
    View otherwise;
    const char* kind() const override { return "If"; }
    std::vector<ChildSpec> children(Node&) const override
    {
        const View& shown = condition ? then : otherwise;
        // The prefix keeps the branches apart even when both show the same kind of view:
        // "T:VStack" and "F:VStack" are different keys, so one branch is not taken for the other.
        return {ChildSpec{(condition ? "T:" : "F:") + kindKey(shown), shown}};
    }
};

// Gives its content a fixed name. expand() reads it to build a key that does not depend on
// position.
struct IdPrimitive final : Primitive {
    std::string id;
    View content;
    const char* kind() const override { return "Id"; }
    std::vector<ChildSpec> children(Node&) const override { return {ChildSpec{kindKey(content), content}}; }
    std::optional<std::string> explicitId(const Node&) const override { return id; }
    // An identity changes nothing about layout: a spacer with an id is still a spacer.
    bool isSpacer() const override { return content.primitive() && content.primitive()->isSpacer(); }
    std::optional<double> spacerMinLength() const override
    {
        return content.primitive() ? content.primitive()->spacerMinLength() : std::nullopt;
    }
};

} // namespace

std::vector<ChildSpec> ForEachPrimitive::children(Node&) const
{
    std::vector<ChildSpec> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        View view = make(i);
        // The key comes from the id and not from the index, so an element keeps it when the order
        // changes. Ids need to be distinct within one list, or two children get equal keys.
        out.push_back(ChildSpec{"@" + idOf(i), std::move(view)});
    }
    return out;
}

std::string kindKey(const View& view)
{
    const Primitive* primitive = view.primitive().get();
    // Composites all report the kind "Composite", so the type name of their ops is used to tell
    // them apart.
    if (auto* composite = dynamic_cast<const CompositePrimitive*>(primitive))
        return composite->ops->type().name();
    return primitive->kind();
}

std::optional<std::string> explicitIdOf(const View& view)
{
    // Looks at the outermost primitive only; an id with another modifier wrapped around it is not
    // found.
    if (auto* id = dynamic_cast<const IdPrimitive*>(view.primitive().get()))
        return id->id;
    return std::nullopt;
}

// Flattens groups and repeated views into one list and gives each entry a key: "@id" for a
// repeated element, "g1." plus the inner key for a group's member, "#id" for a named view, and
// index and kind otherwise, such as "0:VStack". Index-based keys shift when a view is inserted
// before them, so views that must keep their identity need an id.
std::vector<ChildSpec> expand(const std::vector<View>& views)
{
    std::vector<ChildSpec> out;
    out.reserve(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        const Primitive* primitive = views[i].primitive().get();
        if (auto* each = dynamic_cast<const ForEachPrimitive*>(primitive)) {
            // The elements become direct children of the container, which therefore spaces and
            // aligns each of them.
            for (std::size_t j = 0; j < each->count; ++j)
                out.push_back(ChildSpec{"@" + each->idOf(j), each->make(j)});
        } else if (auto* group = dynamic_cast<const GroupPrimitive*>(primitive)) {
            for (auto& spec : expand(group->views)) {
                // The group's index keeps the members of two groups apart, whose inner keys both
                // start from 0: "g0.0:Divider" and "g1.0:Divider".
                spec.key = "g" + std::to_string(i) + "." + spec.key;
                out.push_back(std::move(spec));
            }
        } else if (auto id = explicitIdOf(views[i])) {
            out.push_back(ChildSpec{"#" + *id, views[i]});
        } else {
            out.push_back(ChildSpec{std::to_string(i) + ":" + kindKey(views[i]), views[i]});
        }
    }
    return out;
}

// Like expand(), but the elements of a top-level ForEach are built only when their entry is
// called; just their ids are worked out now. Other views exist already, so their entries return a
// stored copy.
std::vector<LazyEntry> expandLazily(const std::vector<View>& views)
{
    std::vector<LazyEntry> out;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const Primitive* primitive = views[i].primitive().get();
        if (auto* each = dynamic_cast<const ForEachPrimitive*>(primitive)) {
            // Copied into each entry because the entries may outlive `views` and the primitive it
            // holds.
            auto make = each->make;
            for (std::size_t j = 0; j < each->count; ++j) {
                out.push_back(LazyEntry{"@" + each->idOf(j), [make, j] { return make(j); }});
            }
        } else {
            for (auto& spec : expand({views[i]})) {
                View view = spec.view;
                // expand() sees a list of one here and numbers it 0, so the real index is put in
                // front: the third view becomes "2.0:VStack".
                out.push_back(LazyEntry{std::to_string(i) + "." + spec.key, [view] { return view; }});
            }
        }
    }
    return out;
}

const EnvironmentValues& StackEnvironment::of(const EnvironmentValues& env, int axis)
{
    // While the incoming environment shares its storage with the last one, the same derived object
    // is returned and not rebuilt. The axis is not part of the test, so one StackEnvironment must
    // serve a single axis.
    if (!valid || !in.sameStorage(env)) {
        in = env;
        out = env.with<LayoutAxisKey>(axis);
        valid = true;
    }
    return out;
}

// Wraps the ops for callers elsewhere, since CompositePrimitive is local to this file.
std::shared_ptr<const Primitive> makeComposite(std::shared_ptr<const CompositeOps> ops)
{
    auto primitive = std::make_shared<CompositePrimitive>();
    primitive->ops = std::move(ops);
    return primitive;
}

// ---- stacks ----

namespace {

enum class StackAxis { horizontal, vertical, depth };

// This helper and the two below treat anything not horizontal as vertical; depth stacks branch off
// to zSize before reaching them.
double mainOf(StackAxis axis, Size size)
{
    return axis == StackAxis::horizontal ? size.width : size.height;
}
double crossOf(StackAxis axis, Size size)
{
    return axis == StackAxis::horizontal ? size.height : size.width;
}
ProposedSize proposal(StackAxis axis, std::optional<double> main, std::optional<double> cross)
{
    return axis == StackAxis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}

// One primitive for the three stacks. Rows and columns get lengths from distribute and cross
// positions from crossOffsets, while depth stacks use zSize for both. Sizing, placing and guide
// lookup all go through these same helpers, which is what keeps their results in agreement.
struct StackPrimitive : Primitive {
    StackAxis axis = StackAxis::vertical;
    Alignment alignment = Alignment::center;
    std::optional<double> spacing;
    std::vector<View> views;

    const char* kind() const override
    {
        return axis == StackAxis::horizontal ? "HStack" : axis == StackAxis::vertical ? "VStack" : "ZStack";
    }
    std::vector<ChildSpec> children(Node&) const override { return expand(views); }
    EnvironmentValues childEnvironment(Node& node, const EnvironmentValues& env) const override
    {
        // Tells spacers and dividers below which way the stack runs: 1 for a row, 2 for a column,
        // 0 for a depth stack.
        return node.extra<StackEnvironment>().of(env, axis == StackAxis::horizontal ? 1
                                                      : axis == StackAxis::vertical ? 2
                                                                                    : 0);
    }

    // Empty children stay in the tree but are left out of the layout, so they add no spacing.
    // Indexes in the vectors below refer to this list, not to node.children.
    std::vector<Node*> active(Node& node) const
    {
        std::vector<Node*> out;
        for (auto& child : node.children) {
            if (!child->desc->isEmpty(*child))
                out.push_back(child.get());
        }
        return out;
    }

    double spacingBetween(const Node& first, const Node& second) const
    {
        // An explicit spacing holds next to spacers too. Without one, a spacer gets no gap on
        // either side and other neighbours get 8 points.
        if (spacing)
            return *spacing;
        if (first.desc->isSpacer() || second.desc->isSpacer())
            return 0;
        return 8;
    }

    // Shares the main length among the children: higher priorities first, the least flexible first
    // within a priority, spacers last. Take a length of 100, spacing 8, one child fixed at 20 and
    // one that takes any length: 92 remain, the fixed child is offered 46 and takes 20, and the
    // other is offered the remaining 72, so 20 + 8 + 72 fills the stack.
    std::vector<Size> distribute(const std::vector<Node*>& kids, ProposedSize offered) const
    {
        std::vector<Size> sizes(kids.size());
        std::optional<double> main = axis == StackAxis::horizontal ? offered.width : offered.height;
        std::optional<double> cross = axis == StackAxis::horizontal ? offered.height : offered.width;
        // With no length to share, each child gets its ideal length, and priorities and
        // flexibility play no part.
        if (!main) {
            for (std::size_t i = 0; i < kids.size(); ++i)
                sizes[i] = kids[i]->sizeThatFits(proposal(axis, std::nullopt, cross));
            return sizes;
        }
        double totalSpacing = 0;
        for (std::size_t i = 1; i < kids.size(); ++i)
            totalSpacing += spacingBetween(*kids[i - 1], *kids[i]);
        double remaining = *main - totalSpacing;
        std::vector<double> minMain(kids.size()), maxMain(kids.size()), flexibility(kids.size()), priority(kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            // Offers of zero and infinity reveal the shortest and longest length. The difference
            // is 0 for a fixed child and infinite for one that takes any length.
            minMain[i] = mainOf(axis, kids[i]->sizeThatFits(proposal(axis, 0.0, cross)));
            maxMain[i] = mainOf(axis, kids[i]->sizeThatFits(proposal(axis, infinity, cross)));
            flexibility[i] = maxMain[i] - minMain[i];
            priority[i] = kids[i]->desc->layoutPriority(*kids[i]);
        }
        // Spacers count at their minimum length while the other children are offered space, and
        // share what those leave: a title beside a spacer runs as far as it needs.
        auto isSpacer = [&](std::size_t i) { return kids[i]->desc->isSpacer(); };
        double spacersMinimum = 0;
        std::vector<double> levels;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (isSpacer(i))
                spacersMinimum += minMain[i];
            else
                levels.push_back(priority[i]);
        }
        // Leaves each distinct priority once, highest first. Spacers add no level, so a priority
        // set on one has no effect.
        std::sort(levels.begin(), levels.end(), std::greater<>());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        auto offerInTurn = [&](std::vector<std::size_t> group, double left) {
            // Children that can adapt least choose first, so what they leave unused passes to
            // those that can still stretch. Equal flexibility keeps the order of the views.
            std::stable_sort(group.begin(), group.end(), [&](std::size_t first, std::size_t second) {
                return flexibility[first] < flexibility[second];
            });
            // When every child of the group fits at its full length, each gets at least that: an
            // even share could cut a child short when the stack is placed in exactly the length it
            // asked for (a label beside a row of a dot and a word).
            double wholeLengths = 0;
            for (std::size_t i : group)
                wholeLengths += maxMain[i];
            // The small tolerance absorbs rounding in sums of lengths, so an exact fit is not
            // missed.
            const bool allFit = wholeLengths <= left + 1e-6;
            for (std::size_t k = 0; k < group.size(); ++k) {
                std::size_t i = group[k];
                // An even share of what is left among the children still waiting. It is held at 0
                // or more, because earlier children may have taken more than they were offered.
                double offer = std::max(0.0, left / double(group.size() - k));
                // Say 90 is left for a child of 65 to 70 and one of 0 to 20. The first is less
                // flexible and goes first; its even share is 45, and this raises the offer to its
                // full 70, leaving exactly 20 for the other.
                if (allFit)
                    offer = std::max(offer, maxMain[i]);
                sizes[i] = kids[i]->sizeThatFits(proposal(axis, offer, cross));
                // `left` belongs to this group alone, while `remaining` is shared by reference and
                // carries the total over to later groups. Both have to go down by what the child
                // took, not by what it was offered.
                left -= mainOf(axis, sizes[i]);
                remaining -= mainOf(axis, sizes[i]);
            }
        };
        for (double level : levels) {
            std::vector<std::size_t> group;
            // Minimum lengths of spacers and of lower priorities are held back before a level is
            // offered anything. With 100 remaining, a spacer minimum of 8 and a lower-priority
            // child needing at least 30, this level shares 62.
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
        std::vector<std::size_t> spacers;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (isSpacer(i))
                spacers.push_back(i);
        }
        // Spacers split what the others left, so two of them with 60 remaining get 30 each. When
        // nothing is left the offer is 0 and each falls back to its minimum, which can make the
        // stack longer than its offer.
        offerInTurn(std::move(spacers), remaining);
        return sizes;
    }

    // Cross-axis offsets that line the children's guides up; returns the cross extent.
    double crossOffsets(const std::vector<Node*>& kids, const std::vector<Size>& sizes, std::vector<double>& offsets,
                        double& line) const
    {
        offsets.assign(kids.size(), 0);
        std::vector<double> guides(kids.size());
        // `line` becomes the distance from the stack's top or leading edge to the shared guide. It
        // starts at 0, so it does not go negative even when the guides do.
        line = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            guides[i] = axis == StackAxis::horizontal ? kids[i]->verticalGuide(alignment.vertical, sizes[i])
                                                      : kids[i]->horizontalGuide(alignment.horizontal, sizes[i]);
            line = std::max(line, guides[i]);
        }
        double extent = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            // The child whose guide lies farthest in stays at 0 and the others move to meet it.
            // Guides of 12 and 20 give offsets of 8 and 0; with heights 16 and 30 the extent is
            // the larger of 24 and 30.
            offsets[i] = line - guides[i];
            extent = std::max(extent, offsets[i] + crossOf(axis, sizes[i]));
        }
        return extent;
    }

    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        auto kids = active(node);
        if (kids.empty())
            return {};
        if (axis == StackAxis::depth)
            return zSize(kids, proposal, nullptr);
        auto sizes = distribute(kids, proposal);
        // The sum of what the children took plus the gaps, which may be less or more than the
        // length offered.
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

    // Lays the children over each other with their guides on one point and returns the size of
    // their union. Widths of 40 and 100, centred, put that point at 50 and the children at x = 30
    // and x = 0. `rects` may be null when just the size is wanted; otherwise it receives one
    // rectangle per child, in the order of `kids`.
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
            // The first child sets the bounds. Starting from zeros would pull the origin into the
            // union even where no child reaches it.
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
        if (rects) {
            // Moved so that the union's corner is at 0, 0, which lets place() add just the frame's
            // position.
            for (auto& rect : local)
                rects->push_back(rect.offsetBy(-minX, -minY));
        }
        return {maxX - minX, maxY - minY};
    }

    void place(Node& node, Rect frame) const override
    {
        auto kids = active(node);
        for (auto& child : node.children) {
            // Empty children get a frame of no size at the corner, so they still count as placed.
            if (child->desc->isEmpty(*child))
                child->place({frame.x, frame.y, 0, 0});
        }
        if (kids.empty())
            return;
        ProposedSize proposal{frame.width, frame.height};
        if (axis == StackAxis::depth) {
            std::vector<Rect> rects;
            Size total = zSize(kids, proposal, &rects);
            // Aligns the union as a block within the frame: a centred union 100 wide in a frame of
            // 200 moves by 100 - 50 = 50.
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
        double shift = 0;
        // The offsets line the children up with each other; this shift lines the whole block up
        // with the frame. A bottom-aligned row 40 high in a frame of 60 moves down by 20. Baseline
        // alignments use their default value here and so act like bottom.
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
            // Advances by the length the child took, so an overlong child pushes the later ones
            // along and does not overlap them.
            cursor += mainOf(axis, fitted);
        }
    }

    // Finds where a guide lies inside a row or column by repeating its layout for `size`, which
    // should be the size the stack really gets. A result of nullopt makes the caller use the
    // guide's default.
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
            // The row has already lined its children up on this guide, so the common line is the
            // answer and no child needs asking.
            if (guideId == alignment.vertical.id)
                return line;
            // For another guide the first child that knows it decides, with its own offset in the
            // row added.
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
            // The last baseline comes from the last child and any other guide from the first. With
            // heights 20 and 30 and a gap of 8, the last child starts at 28, so a baseline 22 down
            // in it lies at 50.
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
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment guide, Size size) const override
    {
        // A column answers only for a custom guide that it is itself aligned on; for the rest the
        // default value applies.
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

struct SpacerPrimitive final : Primitive {
    std::optional<double> minLength;
    const char* kind() const override { return "Spacer"; }
    bool isSpacer() const override { return true; }
    std::optional<double> spacerMinLength() const override { return minLength; }
    bool allowsHitTesting(const Node&) const override { return false; }
    // Stretches along the stack's axis and takes no room across it, so a spacer does not make a
    // row taller. Outside rows and columns it stretches both ways. Without an offer it is as long
    // as its minimum, 8 when none was given.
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
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        // A line one point thick that runs across the stack: upright in a row, level anywhere
        // else. Its length is what is offered, and 0 without an offer.
        if (node.env.get<LayoutAxisKey>() == 1)
            return {1, proposal.height.value_or(0)};
        return {proposal.width.value_or(0), 1};
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect bounds = painter.presented(node);
        painter.qt().fillRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height), QColor(0, 0, 0, 30));
    }
};

struct ViewThatFitsPrimitive final : Primitive {
    std::vector<View> views;
    bool horizontal = true;
    bool vertical = true;
    const char* kind() const override { return "ViewThatFits"; }
    std::vector<ChildSpec> children(Node&) const override { return expand(views); }
    // Picks the first child whose ideal size fits on the axes being checked, and the last one if
    // none does. With ideal widths of 300, 180 and 90 in 200 points the second is chosen, so the
    // list should run from most to least preferred.
    std::size_t choose(Node& node, ProposedSize proposal) const
    {
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            Node& candidate = *node.children[i];
            // A checked axis is left open to learn the ideal length; an unchecked one passes the
            // real offer on, since it may affect the other, as with wrapped text.
            Size ideal = candidate.sizeThatFits(
                {horizontal ? std::nullopt : proposal.width, vertical ? std::nullopt : proposal.height});
            // An axis without an offer fits any length, and the tolerance absorbs rounding when a
            // frame is exactly the ideal size.
            bool fitsW = !horizontal || !proposal.width || ideal.width <= *proposal.width + 1e-9;
            bool fitsH = !vertical || !proposal.height || ideal.height <= *proposal.height + 1e-9;
            if (fitsW && fitsH)
                return i;
        }
        return node.children.empty() ? 0 : node.children.size() - 1;
    }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        if (node.children.empty())
            return {};
        // The choice rests on the ideal size, but the chosen child is then measured against the
        // real offer.
        return node.children[choose(node, proposal)]->sizeThatFits(proposal);
    }
    void place(Node& node, Rect frame) const override
    {
        if (node.children.empty())
            return;
        std::size_t chosen = choose(node, {frame.width, frame.height});
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            // Children not chosen stay in the tree but are marked unplaced. One that is chosen
            // again later takes its new frame at once, as Node::place does not animate from a
            // frame that was not in use.
            if (i == chosen)
                node.children[i]->place(frame);
            else
                node.children[i]->placed = false;
        }
    }
};

struct CustomLayoutPrimitive final : Primitive {
    std::shared_ptr<const Layout> layout;
    std::vector<View> views;
    const char* kind() const override { return "CustomLayout"; }
    std::vector<ChildSpec> children(Node&) const override { return expand(views); }
    // Wraps every child in order, empty ones included, unlike the stacks. The handles refer to the
    // nodes and are built anew for each call.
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
        // The frame's own size serves as the proposal, so a layout sees in placement the size it
        // was finally given.
        layout->placeSubviews(frame, {frame.width, frame.height}, subviews(node));
    }
};

} // namespace

} // namespace detail

using namespace detail;

// A default view holds an EmptyPrimitive and not null, so functions such as kindKey can use its
// primitive without a check.
View::View() : m_primitive(std::make_shared<EmptyPrimitive>())
{}

View EmptyView()
{
    return View();
}

View Group(std::vector<View> children)
{
    auto primitive = std::make_shared<GroupPrimitive>();
    primitive->views = std::move(children);
    return View(primitive);
}

// Both views are built by the caller whichever is shown; the condition decides only which one
// becomes a child.
View If(bool condition, View then, View otherwise)
{
    auto primitive = std::make_shared<IfPrimitive>();
    primitive->condition = condition;
    primitive->then = std::move(then);
    primitive->otherwise = std::move(otherwise);
    return View(primitive);
}

// Wraps a copy of this view. Apply it last: a modifier added afterwards hides the id from
// expand().
View View::id(std::string id) const
{
    auto primitive = std::make_shared<IdPrimitive>();
    primitive->id = std::move(id);
    primitive->content = *this;
    return View(primitive);
}

// Both functions are stored and called later, possibly many times, so they should own what they
// capture and not refer to locals of the caller. An index passed to them is below `count`.
View ForEachIndexed(std::size_t count, std::function<std::string(std::size_t)> idOf,
                    std::function<View(std::size_t)> make)
{
    auto primitive = std::make_shared<ForEachPrimitive>();
    primitive->count = count;
    primitive->idOf = std::move(idOf);
    primitive->make = std::move(make);
    return View(primitive);
}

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
    // A row uses only the vertical half of the alignment and a column only the horizontal half;
    // the other half is filled with center.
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
    // The spacing is a filler, since depth stacks place their children without gaps.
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

void LayoutSubview::place(Point position, UnitPoint anchor, ProposedSize proposal) const
{
    Size fitted = m_node->sizeThatFits(proposal);
    // The anchor names the point of the subview that lands on `position`. A size of 40 by 20 with
    // a centre anchor at (100, 50) puts the corner at (80, 40); an anchor of 0, 0 puts the corner
    // at the position itself.
    m_node->place(
        {position.x - anchor.x * fitted.width, position.y - anchor.y * fitted.height, fitted.width, fitted.height});
}

double LayoutSubview::priority() const
{
    return m_node->desc->layoutPriority(*m_node);
}

} // namespace tarvik::views
