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
    if (node.children.size() != 1)
        return false;
    const Node& c = *node.children.front();
    return c.desc->isEmpty(c);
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

Size Primitive::sizeThatFits(Node& node, ProposedSize p) const
{
    if (node.children.empty())
        return {p.width.value_or(0), p.height.value_or(0)};
    return node.children.front()->sizeThatFits(p);
}

void Primitive::place(Node& node, Rect frame) const
{
    for (auto& c : node.children) {
        Size s = c->sizeThatFits({frame.width, frame.height});
        c->place({frame.x + (frame.width - s.width) / 2, frame.y + (frame.height - s.height) / 2, s.width, s.height});
    }
}

std::optional<double> Primitive::horizontalGuide(Node& node, HorizontalAlignment g, Size size) const
{
    if (node.children.size() != 1)
        return std::nullopt;
    Node& c = *node.children.front();
    return c.desc->horizontalGuide(c, g, size);
}

std::optional<double> Primitive::verticalGuide(Node& node, VerticalAlignment g, Size size) const
{
    if (node.children.size() != 1)
        return std::nullopt;
    Node& c = *node.children.front();
    return c.desc->verticalGuide(c, g, size);
}

void Primitive::draw(Node& node, Painter& painter) const
{
    painter.drawChildren(node);
}

// ---- node layout ----

Size Node::sizeThatFits(ProposedSize p)
{
    for (auto& [pp, s] : cache) {
        if (pp == p)
            return s;
    }
    Size s = desc->sizeThatFits(*this, p);
    if (cache.size() >= 12)
        cache.erase(cache.begin());
    cache.emplace_back(p, s);
    return s;
}

void Node::place(Rect f)
{
    // A frame that changes while an animation is in effect moves there over time.
    if (placed && !(f == frame) && (channels.count("x") || graph.hasAnimationInEffect())) {
        animated("x", f.x, frame.x);
        animated("y", f.y, frame.y);
        animated("w", f.width, frame.width);
        animated("h", f.height, frame.height);
    }
    if (!placed || !(f == frame))
        needsRedraw = true;
    frame = f;
    placed = true;
    desc->place(*this, f);
}

double Node::horizontalGuide(HorizontalAlignment g, Size size)
{
    if (auto v = desc->horizontalGuide(*this, g, size))
        return *v;
    return g.value({size.width, size.height});
}

double Node::verticalGuide(VerticalAlignment g, Size size)
{
    if (auto v = desc->verticalGuide(*this, g, size))
        return *v;
    return g.value({size.width, size.height});
}

void Node::invalidateLayout()
{
    for (Node* n = this; n; n = n->parent)
        n->cache.clear();
}

std::vector<Node*> drawingOrder(Node& node)
{
    std::vector<Node*> out;
    out.reserve(node.children.size());
    for (auto& c : node.children)
        out.push_back(c.get());
    if (std::any_of(out.begin(), out.end(), [](Node* c) { return c->desc->zIndex(*c) != 0; })) {
        std::stable_sort(out.begin(), out.end(),
                         [](Node* a, Node* b) { return a->desc->zIndex(*a) < b->desc->zIndex(*b); });
    }
    return out;
}

void forEachNode(Node& node, const std::function<void(Node&)>& visit)
{
    visit(node);
    for (auto& c : node.children)
        forEachNode(*c, visit);
    for (auto& c : node.presented)
        forEachNode(*c, visit);
}

// ---- composite ----

namespace {

struct CompositePrimitive final : Primitive {
    std::shared_ptr<const CompositeOps> ops;
    const char* kind() const override { return "Composite"; }
    std::vector<ChildSpec> children(Node& node) const override
    {
        auto token = std::make_shared<NodeObserver>();
        token->node = &node;
        node.evaluation->node = nullptr;
        node.evaluation = token;
        View body;
        {
            ObserverScope scope(token);
            ViewContext context(node);
            body = ops->evaluate(context);
        }
        return {ChildSpec{kindKey(body), std::move(body)}};
    }
    bool equivalent(const Primitive& other) const override
    {
        auto* o = dynamic_cast<const CompositePrimitive*>(&other);
        return o && (o->ops == ops || ops->equals(*o->ops));
    }
};

struct EmptyPrimitive final : Primitive {
    const char* kind() const override { return "Empty"; }
    bool isEmpty(const Node&) const override { return true; }
    Size sizeThatFits(Node&, ProposedSize) const override { return {}; }
    bool allowsHitTesting(const Node&) const override { return false; }
};

struct GroupPrimitive final : Primitive {
    std::vector<View> views;
    const char* kind() const override { return "Group"; }
    std::vector<ChildSpec> children(Node&) const override { return expand(views); }
    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        Size out;
        for (auto& c : node.children) {
            Size s = c->sizeThatFits(p);
            out.width = std::max(out.width, s.width);
            out.height = std::max(out.height, s.height);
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
        const View& v = condition ? then : otherwise;
        return {ChildSpec{(condition ? "T:" : "F:") + kindKey(v), v}};
    }
};

struct IdPrimitive final : Primitive {
    std::string id;
    View content;
    const char* kind() const override { return "Id"; }
    std::vector<ChildSpec> children(Node&) const override { return {ChildSpec{kindKey(content), content}}; }
    std::optional<std::string> explicitId(const Node&) const override { return id; }
};

} // namespace

std::vector<ChildSpec> ForEachPrimitive::children(Node&) const
{
    std::vector<ChildSpec> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        View v = make(i);
        out.push_back(ChildSpec{"@" + idOf(i), std::move(v)});
    }
    return out;
}

std::string kindKey(const View& view)
{
    const Primitive* p = view.primitive().get();
    if (auto* c = dynamic_cast<const CompositePrimitive*>(p))
        return c->ops->type().name();
    return p->kind();
}

std::optional<std::string> explicitIdOf(const View& view)
{
    if (auto* id = dynamic_cast<const IdPrimitive*>(view.primitive().get()))
        return id->id;
    return std::nullopt;
}

std::vector<ChildSpec> expand(const std::vector<View>& views)
{
    std::vector<ChildSpec> out;
    out.reserve(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        const Primitive* p = views[i].primitive().get();
        if (auto* each = dynamic_cast<const ForEachPrimitive*>(p)) {
            for (std::size_t j = 0; j < each->count; ++j)
                out.push_back(ChildSpec{"@" + each->idOf(j), each->make(j)});
        } else if (auto* group = dynamic_cast<const GroupPrimitive*>(p)) {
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

std::vector<LazyEntry> expandLazily(const std::vector<View>& views)
{
    std::vector<LazyEntry> out;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const Primitive* p = views[i].primitive().get();
        if (auto* each = dynamic_cast<const ForEachPrimitive*>(p)) {
            auto make = each->make;
            for (std::size_t j = 0; j < each->count; ++j) {
                out.push_back(LazyEntry{"@" + each->idOf(j), [make, j] { return make(j); }});
            }
        } else {
            for (auto& spec : expand({views[i]})) {
                View v = spec.view;
                out.push_back(LazyEntry{std::to_string(i) + "." + spec.key, [v] { return v; }});
            }
        }
    }
    return out;
}

const EnvironmentValues& StackEnvironment::of(const EnvironmentValues& env, int axis)
{
    if (!valid || !in.sameStorage(env)) {
        in = env;
        out = env.with<LayoutAxisKey>(axis);
        valid = true;
    }
    return out;
}

std::shared_ptr<const Primitive> makeComposite(std::shared_ptr<const CompositeOps> ops)
{
    auto p = std::make_shared<CompositePrimitive>();
    p->ops = std::move(ops);
    return p;
}

// ---- stacks ----

namespace {

enum class StackAxis { horizontal, vertical, depth };

double mainOf(StackAxis a, Size s)
{
    return a == StackAxis::horizontal ? s.width : s.height;
}
double crossOf(StackAxis a, Size s)
{
    return a == StackAxis::horizontal ? s.height : s.width;
}
ProposedSize proposal(StackAxis a, std::optional<double> main, std::optional<double> cross)
{
    return a == StackAxis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}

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
        return node.extra<StackEnvironment>().of(env, axis == StackAxis::horizontal ? 1
                                                      : axis == StackAxis::vertical ? 2
                                                                                    : 0);
    }

    std::vector<Node*> active(Node& node) const
    {
        std::vector<Node*> out;
        for (auto& c : node.children) {
            if (!c->desc->isEmpty(*c))
                out.push_back(c.get());
        }
        return out;
    }

    double spacingBetween(const Node& a, const Node& b) const
    {
        if (spacing)
            return *spacing;
        if (a.desc->isSpacer() || b.desc->isSpacer())
            return 0;
        return 8;
    }

    std::vector<Size> distribute(const std::vector<Node*>& kids, ProposedSize p) const
    {
        std::vector<Size> sizes(kids.size());
        std::optional<double> main = axis == StackAxis::horizontal ? p.width : p.height;
        std::optional<double> cross = axis == StackAxis::horizontal ? p.height : p.width;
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
        std::sort(levels.begin(), levels.end(), std::greater<>());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        auto offerInTurn = [&](std::vector<std::size_t> group, double left) {
            std::stable_sort(group.begin(), group.end(),
                             [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
            // When every child of the group fits at its full length, each gets at least that: an
            // even share could cut a child short when the stack is placed in exactly the length it
            // asked for (a label beside a row of a dot and a word).
            double wholeLengths = 0;
            for (std::size_t i : group)
                wholeLengths += maxMain[i];
            const bool allFit = wholeLengths <= left + 1e-6;
            for (std::size_t k = 0; k < group.size(); ++k) {
                std::size_t i = group[k];
                double offer = std::max(0.0, left / double(group.size() - k));
                if (allFit)
                    offer = std::max(offer, maxMain[i]);
                sizes[i] = kids[i]->sizeThatFits(proposal(axis, offer, cross));
                left -= mainOf(axis, sizes[i]);
                remaining -= mainOf(axis, sizes[i]);
            }
        };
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
        line = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            guides[i] = axis == StackAxis::horizontal ? kids[i]->verticalGuide(alignment.vertical, sizes[i])
                                                      : kids[i]->horizontalGuide(alignment.horizontal, sizes[i]);
            line = std::max(line, guides[i]);
        }
        double extent = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            offsets[i] = line - guides[i];
            extent = std::max(extent, offsets[i] + crossOf(axis, sizes[i]));
        }
        return extent;
    }

    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        auto kids = active(node);
        if (kids.empty())
            return {};
        if (axis == StackAxis::depth)
            return zSize(kids, p, nullptr);
        auto sizes = distribute(kids, p);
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

    Size zSize(const std::vector<Node*>& kids, ProposedSize p, std::vector<Rect>* rects) const
    {
        std::vector<Size> sizes;
        double gx = 0, gy = 0;
        for (Node* k : kids) {
            Size s = k->sizeThatFits(p);
            sizes.push_back(s);
            gx = std::max(gx, k->horizontalGuide(alignment.horizontal, s));
            gy = std::max(gy, k->verticalGuide(alignment.vertical, s));
        }
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        std::vector<Rect> local;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            double x = gx - kids[i]->horizontalGuide(alignment.horizontal, sizes[i]);
            double y = gy - kids[i]->verticalGuide(alignment.vertical, sizes[i]);
            local.push_back({x, y, sizes[i].width, sizes[i].height});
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
            for (auto& r : local)
                rects->push_back(r.offsetBy(-minX, -minY));
        }
        return {maxX - minX, maxY - minY};
    }

    void place(Node& node, Rect frame) const override
    {
        auto kids = active(node);
        for (auto& c : node.children) {
            if (c->desc->isEmpty(*c))
                c->place({frame.x, frame.y, 0, 0});
        }
        if (kids.empty())
            return;
        ProposedSize p{frame.width, frame.height};
        if (axis == StackAxis::depth) {
            std::vector<Rect> rects;
            Size total = zSize(kids, p, &rects);
            double dx = alignment.horizontal.value({frame.width, frame.height}) -
                        alignment.horizontal.value({total.width, total.height});
            double dy = alignment.vertical.value({frame.width, frame.height}) -
                        alignment.vertical.value({total.width, total.height});
            for (std::size_t i = 0; i < kids.size(); ++i)
                kids[i]->place(rects[i].offsetBy(frame.x + dx, frame.y + dy));
            return;
        }
        auto sizes = distribute(kids, p);
        std::vector<double> offsets;
        double line;
        double cross = crossOffsets(kids, sizes, offsets, line);
        double frameCross = axis == StackAxis::horizontal ? frame.height : frame.width;
        double shift = 0;
        if (axis == StackAxis::horizontal)
            shift = alignment.vertical.value({0, frameCross}) - alignment.vertical.value({0, cross});
        else
            shift = alignment.horizontal.value({frameCross, 0}) - alignment.horizontal.value({cross, 0});
        double cursor = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (i > 0)
                cursor += spacingBetween(*kids[i - 1], *kids[i]);
            Size s = sizes[i];
            if (axis == StackAxis::horizontal)
                kids[i]->place({frame.x + cursor, frame.y + shift + offsets[i], s.width, s.height});
            else
                kids[i]->place({frame.x + shift + offsets[i], frame.y + cursor, s.width, s.height});
            cursor += mainOf(axis, s);
        }
    }

    std::optional<double> guideAlongCross(Node& node, bool vertical, int guideId, Size size) const
    {
        auto kids = active(node);
        if (kids.empty())
            return std::nullopt;
        ProposedSize p{size.width, size.height};
        auto sizes = distribute(kids, p);
        if (axis == StackAxis::horizontal && vertical) {
            std::vector<double> offsets;
            double line;
            crossOffsets(kids, sizes, offsets, line);
            if (guideId == alignment.vertical.id)
                return line;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                VerticalAlignment g{guideId};
                if (auto v = kids[i]->desc->verticalGuide(*kids[i], g, sizes[i]))
                    return offsets[i] + *v;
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
            std::size_t i = guideId == VerticalAlignment::lastTextBaseline.id ? kids.size() - 1 : 0;
            VerticalAlignment g{guideId};
            if (auto v = kids[i]->desc->verticalGuide(*kids[i], g, sizes[i]))
                return starts[i] + *v;
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<double> verticalGuide(Node& node, VerticalAlignment g, Size size) const override
    {
        // Built-in edges and centres equal their defaults; baselines and custom guides come from children.
        if (axis == StackAxis::depth || g.id < 3)
            return std::nullopt;
        return guideAlongCross(node, true, g.id, size);
    }
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment g, Size size) const override
    {
        if (axis != StackAxis::vertical || g.id < 3 || !(g == alignment.horizontal))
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
    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        double m = minLength.value_or(8);
        int axis = node.env.get<LayoutAxisKey>();
        if (axis == 1)
            return {std::max(m, p.width.value_or(m)), 0};
        if (axis == 2)
            return {0, std::max(m, p.height.value_or(m))};
        return {std::max(m, p.width.value_or(m)), std::max(m, p.height.value_or(m))};
    }
};

struct DividerPrimitive final : Primitive {
    const char* kind() const override { return "Divider"; }
    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        if (node.env.get<LayoutAxisKey>() == 1)
            return {1, p.height.value_or(0)};
        return {p.width.value_or(0), 1};
    }
    void draw(Node& node, Painter& painter) const override
    {
        Rect r = painter.presented(node);
        painter.qt().fillRect(QRectF(r.x, r.y, r.width, r.height), QColor(0, 0, 0, 30));
    }
};

struct ViewThatFitsPrimitive final : Primitive {
    std::vector<View> views;
    bool horizontal = true;
    bool vertical = true;
    const char* kind() const override { return "ViewThatFits"; }
    std::vector<ChildSpec> children(Node&) const override { return expand(views); }
    std::size_t choose(Node& node, ProposedSize p) const
    {
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            Node& c = *node.children[i];
            Size ideal = c.sizeThatFits({horizontal ? std::nullopt : p.width, vertical ? std::nullopt : p.height});
            bool fitsW = !horizontal || !p.width || ideal.width <= *p.width + 1e-9;
            bool fitsH = !vertical || !p.height || ideal.height <= *p.height + 1e-9;
            if (fitsW && fitsH)
                return i;
        }
        return node.children.empty() ? 0 : node.children.size() - 1;
    }
    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        if (node.children.empty())
            return {};
        return node.children[choose(node, p)]->sizeThatFits(p);
    }
    void place(Node& node, Rect frame) const override
    {
        if (node.children.empty())
            return;
        std::size_t chosen = choose(node, {frame.width, frame.height});
        for (std::size_t i = 0; i < node.children.size(); ++i) {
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
    LayoutSubviews subviews(Node& node) const
    {
        LayoutSubviews out;
        for (auto& c : node.children)
            out.emplace_back(*c);
        return out;
    }
    Size sizeThatFits(Node& node, ProposedSize p) const override { return layout->sizeThatFits(p, subviews(node)); }
    void place(Node& node, Rect frame) const override
    {
        layout->placeSubviews(frame, {frame.width, frame.height}, subviews(node));
    }
};

} // namespace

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
    auto p = std::make_shared<GroupPrimitive>();
    p->views = std::move(children);
    return View(p);
}

View If(bool condition, View then, View otherwise)
{
    auto p = std::make_shared<IfPrimitive>();
    p->condition = condition;
    p->then = std::move(then);
    p->otherwise = std::move(otherwise);
    return View(p);
}

View View::id(std::string id) const
{
    auto p = std::make_shared<IdPrimitive>();
    p->id = std::move(id);
    p->content = *this;
    return View(p);
}

View ForEachIndexed(std::size_t count, std::function<std::string(std::size_t)> idOf,
                    std::function<View(std::size_t)> make)
{
    auto p = std::make_shared<ForEachPrimitive>();
    p->count = count;
    p->idOf = std::move(idOf);
    p->make = std::move(make);
    return View(p);
}

namespace {
View stack(StackAxis axis, Alignment alignment, std::optional<double> spacing, std::vector<View> children)
{
    auto p = std::make_shared<StackPrimitive>();
    p->axis = axis;
    p->alignment = alignment;
    p->spacing = spacing;
    p->views = std::move(children);
    return View(p);
}
} // namespace

View HStack(std::vector<View> children)
{
    return HStack(HStackOptions{}, std::move(children));
}
View HStack(HStackOptions o, std::vector<View> children)
{
    return stack(StackAxis::horizontal, {HorizontalAlignment::center, o.alignment}, o.spacing, std::move(children));
}
View VStack(std::vector<View> children)
{
    return VStack(VStackOptions{}, std::move(children));
}
View VStack(VStackOptions o, std::vector<View> children)
{
    return stack(StackAxis::vertical, {o.alignment, VerticalAlignment::center}, o.spacing, std::move(children));
}
View ZStack(std::vector<View> children)
{
    return ZStack(ZStackOptions{}, std::move(children));
}
View ZStack(ZStackOptions o, std::vector<View> children)
{
    return stack(StackAxis::depth, o.alignment, 0.0, std::move(children));
}
View Spacer(std::optional<double> minLength)
{
    auto p = std::make_shared<SpacerPrimitive>();
    p->minLength = minLength;
    return View(p);
}

View Divider()
{
    return View(std::make_shared<DividerPrimitive>());
}

View ViewThatFits(std::vector<View> children, bool horizontal, bool vertical)
{
    auto p = std::make_shared<ViewThatFitsPrimitive>();
    p->views = std::move(children);
    p->horizontal = horizontal;
    p->vertical = vertical;
    return View(p);
}

View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children)
{
    auto p = std::make_shared<CustomLayoutPrimitive>();
    p->layout = std::move(layout);
    p->views = std::move(children);
    return View(p);
}

Size LayoutSubview::sizeThatFits(ProposedSize proposal) const
{
    return m_node->sizeThatFits(proposal);
}

void LayoutSubview::place(Point position, UnitPoint anchor, ProposedSize proposal) const
{
    Size s = m_node->sizeThatFits(proposal);
    m_node->place({position.x - anchor.x * s.width, position.y - anchor.y * s.height, s.width, s.height});
}

double LayoutSubview::priority() const
{
    return m_node->desc->layoutPriority(*m_node);
}

} // namespace tarvik::views
