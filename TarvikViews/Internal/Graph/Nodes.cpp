/*
 * Gives a retained tree of nodes its default layout and its basic structural views. Measuring goes
 * from a node to its description and on to the child nodes, each caching its results; placing
 * takes the same path and stops where nothing changed. Invalidation runs the other way, from a
 * changed node up to the root. The view builders only record descriptions, and keys are worked out
 * when children are listed.
 */
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Modifiers.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"

#include <algorithm>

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
// A node with one child is as empty as that child, so wrapping an empty view still takes no room;
// no children or several count as not empty.
bool Primitive::isEmpty(const Node& node) const
{
    if (node.children.size() != 1)
        return false;
    const Node& content = *node.children.front();
    return content.desc->isEmpty(content);
}
double Primitive::layoutPriority(const Node& node) const
{
    if (node.children.size() == 1)
        return node.children.front()->desc->layoutPriority(*node.children.front());
    return 0;
}
double Primitive::zIndex(const Node& node) const
{
    if (node.children.size() == 1)
        return node.children.front()->desc->zIndex(*node.children.front());
    return 0;
}

// A leaf accepts the whole proposal, with 0 for a side left open: 100 by nothing gives 100 by 0.
// Otherwise the first child alone decides the size.
Size Primitive::sizeThatFits(Node& node, ProposedSize proposal) const
{
    if (node.children.empty())
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    return node.children.front()->sizeThatFits(proposal);
}

void Primitive::place(Node& node, Rect frame) const
{
    for (auto& child : node.children) {
        Size fitted = child->sizeThatFits({frame.width, frame.height});
        // Centres the child: 40 wide in a frame 100 wide at x 10 lands at 10 + 30 = 40. A larger
        // child gets a negative offset and overhangs both sides equally.
        child->place({frame.x + (frame.width - fitted.width) / 2, frame.y + (frame.height - fitted.height) / 2,
                      fitted.width, fitted.height});
    }
}

std::optional<double> Primitive::horizontalGuide(Node& node, HorizontalAlignment guide, Size size) const
{
    if (node.children.size() != 1)
        return std::nullopt;
    Node& content = *node.children.front();
    // Asks the description, not Node::horizontalGuide, so that nullopt still means no explicit
    // guide; the node's version would fill in the default.
    return content.desc->horizontalGuide(content, guide, size);
}

std::optional<double> Primitive::verticalGuide(Node& node, VerticalAlignment guide, Size size) const
{
    if (node.children.size() != 1)
        return std::nullopt;
    Node& content = *node.children.front();
    return content.desc->verticalGuide(content, guide, size);
}

// ---- node layout ----

Size Node::sizeThatFits(ProposedSize proposal)
{
    for (auto& [pp, s] : cache) {
        if (pp == proposal)
            return s;
    }
    Size fitted = desc->sizeThatFits(*this, proposal);
    // Holds at most 12 proposals and drops the one measured first; a hit does not renew an entry.
    if (cache.size() >= 12)
        cache.erase(cache.begin());
    cache.emplace_back(proposal, fitted);
    return fitted;
}

void Node::place(Rect newFrame)
{
    const bool moved = !placed || !(newFrame == frame);
    if (!moved && !needsPlacement && !graph.placingInsideMoved && placedInSpaces == graph.coordinateSpaceGeneration)
        return;
    // A frame that changes while an animation is in effect moves there over time.
    if (placed && !(newFrame == frame) && (channels.count("x") || graph.hasAnimationInEffect())) {
        // Runs before frame is overwritten, because the old frame seeds channels that do not exist
        // yet. A node that already has channels gets the new target even with no animation in
        // effect.
        animated("x", newFrame.x, frame.x);
        animated("y", newFrame.y, frame.y);
        animated("w", newFrame.width, frame.width);
        animated("h", newFrame.height, frame.height);
    }
    if (moved)
        needsRedraw = true;
    frame = newFrame;
    placed = true;
    // Cleared first: what is invalidated while the children are placed is placed at the next pass.
    needsPlacement = false;
    placedInSpaces = graph.coordinateSpaceGeneration;
    struct InsideMoved {
        bool& flag;
        bool saved;
        ~InsideMoved() { flag = saved; }
    } insideMoved{graph.placingInsideMoved, graph.placingInsideMoved};
    // Stays set for the whole subtree once a moved ancestor places by its frame, which gets the
    // nodes below past the early return above. The destructor restores the old value, so siblings
    // placed later are unaffected.
    graph.placingInsideMoved = insideMoved.saved || (moved && desc->insidePlacedByFrame());
    desc->place(*this, newFrame);
}

double Node::horizontalGuide(HorizontalAlignment guide, Size size)
{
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
    // Goes up to the root because an ancestor's cached sizes may rest on this one, and an ancestor
    // with an unchanged frame would otherwise return early from place and not reach this node.
    for (Node* ancestor = this; ancestor; ancestor = ancestor->parent) {
        ancestor->cache.clear();
        ancestor->needsPlacement = true;
    }
}

void Node::invalidatePlacement()
{
    for (Node* ancestor = this; ancestor; ancestor = ancestor->parent)
        ancestor->needsPlacement = true;
}

std::vector<Node*> drawingOrder(Node& node)
{
    std::vector<Node*> out;
    out.reserve(node.children.size());
    for (auto& child : node.children)
        out.push_back(child.get());
    // A lone child has its place whatever its index: asking would walk down its chain of modifiers
    // at every level of it.
    if (out.size() > 1 &&
        std::any_of(out.begin(), out.end(), [](Node* child) { return child->desc->zIndex(*child) != 0; })) {
        // Must be stable: children with indexes 0, 1, 0 come out as first, third, second.
        std::stable_sort(out.begin(), out.end(), [](Node* left, Node* right) {
            return left->desc->zIndex(*left) < right->desc->zIndex(*right);
        });
    }
    return out;
}

void forEachNode(Node& node, const std::function<void(Node&)>& visit)
{
    // The visitor may change the children of the node it is given, but not that node's siblings,
    // whose vector is being iterated one level up.
    visit(node);
    for (auto& child : node.children)
        forEachNode(*child, visit);
    for (auto& child : node.presented)
        forEachNode(*child, visit);
}

// ---- composite ----

namespace {

struct CompositePrimitive final : Primitive {
    std::shared_ptr<const CompositeOps> ops;
    const char* kind() const override { return "Composite"; }
    std::vector<ChildSpec> children(Node& node) const override
    {
        ViewContext context(node);
        View body = ops->evaluate(context);
        // Braces evaluate left to right, so the key is read from the body before it is moved from.
        // A body of another kind yields another key.
        return {ChildSpec{kindKey(body), std::move(body)}};
    }
    bool equivalent(const Primitive& other) const override
    {
        auto* same = dynamic_cast<const CompositePrimitive*>(&other);
        return same && (same->ops == ops || ops->equals(*same->ops));
    }
};

struct EmptyPrimitive final : Primitive {
    const char* kind() const override { return "Empty"; }
    bool isEmpty(const Node&) const override { return true; }
    Size sizeThatFits(Node&, ProposedSize) const override { return {}; }
    bool allowsHitTesting(const Node&) const override { return false; }
};

// Lays its children over one another: 50 by 10 and 20 by 30 need 50 by 30. A group listed directly
// in expand is replaced by its members, so this layout applies only where the group itself is a
// node.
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
        // The prefix keeps the branches apart even when both show the same kind of view, so
        // flipping the condition changes the child's key.
        return {ChildSpec{(condition ? "T:" : "F:") + kindKey(shown), shown}};
    }
};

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
        out.push_back(ChildSpec{"@" + idOf(i), std::move(view)});
    }
    return out;
}

// Composites share one kind(), so the type name tells them apart. The view must hold a primitive,
// which a default-constructed one does.
std::string kindKey(const View& view)
{
    const Primitive* primitive = view.primitive().get();
    if (auto* composite = dynamic_cast<const CompositePrimitive*>(primitive))
        return composite->ops->type().name();
    return primitive->kind();
}

std::optional<std::string> explicitIdOf(const View& view)
{
    // Looks at the outermost description only, so an id beneath another modifier is not found.
    if (auto* id = dynamic_cast<const IdPrimitive*>(view.primitive().get()))
        return id->id;
    return std::nullopt;
}

// Flattens views into keyed children. Two empty views, the second in a group, get "0:Empty" and
// "g1.0:Empty". Positional keys change when a view is inserted before them; "@" and "#" keys
// follow the id. An id around a group hides it from the cast, so it stays one child.
std::vector<ChildSpec> expand(const std::vector<View>& views)
{
    std::vector<ChildSpec> out;
    out.reserve(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        const Primitive* primitive = views[i].primitive().get();
        if (auto* each = dynamic_cast<const ForEachPrimitive*>(primitive)) {
            for (std::size_t j = 0; j < each->count; ++j)
                out.push_back(ChildSpec{"@" + each->idOf(j), each->make(j)});
        } else if (auto* group = dynamic_cast<const GroupPrimitive*>(primitive)) {
            for (auto& spec : expand(group->views)) {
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

// Items of a ForEach listed directly are left unmade: the entry keeps the shared description and
// an index. Everything else is built now, including a ForEach within a group.
std::vector<LazyEntry> expandLazily(const std::vector<View>& views)
{
    std::vector<LazyEntry> out;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (auto each = std::dynamic_pointer_cast<const ForEachPrimitive>(views[i].primitive())) {
            out.reserve(out.size() + each->count);
            // A list of ids is read in place, rather than through a copy of each.
            for (std::size_t j = 0; j < each->count; ++j)
                out.push_back(
                    LazyEntry{each->ids ? "@" + (*each->ids)[j] : "@" + each->idOf(j), each, j, std::nullopt});
        } else {
            // expand counts from 0 on each call, so the outer index keeps keys apart: an empty
            // view at 3 becomes "3.0:Empty".
            for (auto& spec : expand({views[i]}))
                out.push_back(LazyEntry{std::to_string(i) + "." + spec.key, nullptr, 0, std::move(spec.view)});
        }
    }
    return out;
}

std::shared_ptr<const Primitive> makeComposite(std::shared_ptr<const CompositeOps> ops)
{
    auto primitive = std::make_shared<CompositePrimitive>();
    primitive->ops = std::move(ops);
    return primitive;
}

// Writes into the wrapper, so each call needs one of its own; reusing one would change the content
// of views already holding it.
View wrap(const View& content, std::shared_ptr<Wrapper> wrapper)
{
    wrapper->content = content;
    return View(std::move(wrapper));
}

View wrapContent(const View& content, std::shared_ptr<ContentWrapper> wrapper)
{
    wrapper->content = content;
    return View(std::move(wrapper));
}

} // namespace detail

using namespace detail;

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

View If(bool condition, View then, View otherwise)
{
    auto primitive = std::make_shared<IfPrimitive>();
    primitive->condition = condition;
    primitive->then = std::move(then);
    primitive->otherwise = std::move(otherwise);
    return View(primitive);
}

View View::id(std::string id) const
{
    auto primitive = std::make_shared<IdPrimitive>();
    primitive->id = std::move(id);
    primitive->content = *this;
    return View(primitive);
}

// Makes no views yet. The callbacks are kept and run when children are listed, so what they
// capture must stay valid as long as the description lives.
View ForEachIndexed(std::size_t count, std::function<std::string(std::size_t)> idOf,
                    std::function<View(std::size_t)> make)
{
    auto primitive = std::make_shared<ForEachPrimitive>();
    primitive->count = count;
    primitive->idOf = std::move(idOf);
    primitive->make = std::move(make);
    return View(primitive);
}

View ForEachIndexed(std::shared_ptr<const std::vector<std::string>> ids, std::function<View(std::size_t)> make)
{
    auto primitive = std::make_shared<ForEachPrimitive>();
    primitive->count = ids->size();
    primitive->idOf = [ids](std::size_t index) { return (*ids)[index]; };
    primitive->make = std::move(make);
    // Moved last, since count and idOf read it first; the lambda holds its own reference to the
    // list, which must not be null.
    primitive->ids = std::move(ids);
    return View(primitive);
}

} // namespace tarvik::views
