/*
 * Implements scrolling along one axis and scrolling to a named row. The offset and last measured
 * sizes live in a ScrollState on the node, so they outlast the primitive that describes the view.
 * Wheel input changes the offset and asks for a frame; the next placement shifts the content by
 * it. A request through the proxy is only noted as pending on the scroll views below the reader,
 * and placement resolves it, because row positions are known only after layout.
 */
#include "TarvikViews/Internal/Graph.hpp"
#include "TarvikViews/Internal/Painter.hpp"
#include "TarvikViews/Internal/Primitives.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>

namespace tarvik::views {

namespace detail {

namespace {

struct ScrollState {
    // Distance scrolled along the axis, in points; clamp keeps it between 0 and the overflow of
    // the content.
    double offset = 0;
    Size content;
    Size viewport;
    // Id and optional anchor of a requested scroll, consumed by the next placement whether or not
    // the id is found.
    std::optional<std::pair<std::string, std::optional<UnitPoint>>> pending;
    // The last geometry passed to the action, kept so that unchanged values are not reported
    // again.
    std::optional<ScrollGeometry> reported;
};

struct ScrollViewPrimitive final : Primitive {
    Axis axis = Axis::vertical;
    View content;
    const char* kind() const override { return "ScrollView"; }
    std::vector<ChildSpec> children(Node&) const override { return {ChildSpec{kindKey(content), content}}; }
    // Drops the geometry action for everything inside, so a nested scroll view does not report to
    // the outer one's action.
    EnvironmentValues childEnvironment(Node&, const EnvironmentValues& env) const override
    {
        if (!env.get<ScrollGeometryActionKey>())
            return env;
        return env.with<ScrollGeometryActionKey>(nullptr);
    }
    bool vertical() const { return axis == Axis::vertical; }
    // Leaves the scrolling axis open so that the content takes its ideal length there, while the
    // other axis keeps the proposed size.
    ProposedSize contentProposal(ProposedSize p) const
    {
        return vertical() ? ProposedSize{p.width, std::nullopt} : ProposedSize{std::nullopt, p.height};
    }
    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        Size c = node.children.front()->sizeThatFits(contentProposal(p));
        return {p.width.value_or(c.width), p.height.value_or(c.height)};
    }
    // Content shorter than the viewport gives a negative limit, which is raised to 0 so std::clamp
    // gets a valid range and the offset becomes 0.
    void clamp(ScrollState& s) const
    {
        double limit = vertical() ? s.content.height - s.viewport.height : s.content.width - s.viewport.width;
        s.offset = std::clamp(s.offset, 0.0, std::max(0.0, limit));
    }
    // Measures before clamping, since the limit depends on the fresh sizes. Narrow content is
    // centred across the axis: 200 wide in a 300 wide frame starts 50 in. Wider content starts at
    // the leading edge.
    void placeContent(Node& node, Rect f, ScrollState& s) const
    {
        Node& c = *node.children.front();
        Size size = c.sizeThatFits(contentProposal({f.width, f.height}));
        s.content = size;
        s.viewport = f.size();
        clamp(s);
        if (vertical())
            c.place({f.x + std::max(0.0, (f.width - size.width) / 2), f.y - s.offset, size.width, size.height});
        else
            c.place({f.x - s.offset, f.y + std::max(0.0, (f.height - size.height) / 2), size.width, size.height});
    }
    std::optional<double> targetOffset(Node& node, const std::string& id, std::optional<UnitPoint> anchor,
                                       const ScrollState& s) const
    {
        Node& content = *node.children.front();
        std::optional<double> start, length;
        forEachNode(content, [&](Node& n) {
            if (start)
                return;
            if (n.desc->explicitId(n) == id || n.key == "@" + id) {
                // Subtracting the content's own position cancels the current offset, leaving a
                // distance from the start of the content.
                start = vertical() ? n.frame.y - content.frame.y : n.frame.x - content.frame.x;
                length = vertical() ? n.frame.height : n.frame.width;
            } else if (auto lazy = lazySpanOf(n, id)) {
                start = (vertical() ? n.frame.y - content.frame.y : n.frame.x - content.frame.x) + lazy->start;
                length = lazy->length;
            }
        });
        if (!start)
            return std::nullopt;
        double view = vertical() ? s.viewport.height : s.viewport.width;
        double a = anchor ? (vertical() ? anchor->y : anchor->x) : -1;
        if (a < 0) {
            // Without an anchor: the least scrolling that shows the whole row.
            if (*start < s.offset)
                return *start;
            if (*start + *length > s.offset + view)
                return *start + *length - view;
            return s.offset;
        }
        // Lines up the same fraction of row and viewport. For a row at 380 of length 40 in a view
        // of 300, anchor 0.5 gives 380 + 20 - 150 = 250. The result may be out of range;
        // placeContent clamps it.
        return *start + a * *length - a * view;
    }
    void place(Node& node, Rect f) const override
    {
        auto& s = node.extra<ScrollState>();
        placeContent(node, f, s);
        if (s.pending) {
            // Lazy rows measured on the way move the target; settle in a few passes.
            for (int pass = 0; pass < 4; ++pass) {
                // The content was placed once already, so frames are current. Each pass places it
                // again and looks the row up afresh; the loop ends once the offset moves by less
                // than half a point, from the second pass on.
                auto target = targetOffset(node, s.pending->first, s.pending->second, s);
                if (!target)
                    break;
                double before = s.offset;
                s.offset = *target;
                placeContent(node, f, s);
                if (std::abs(before - s.offset) < 0.5 && pass > 0)
                    break;
            }
            s.pending.reset();
        }
        if (auto action = node.env.get<ScrollGeometryActionKey>()) {
            ScrollGeometry g{vertical() ? Point{0, s.offset} : Point{s.offset, 0}, s.content, s.viewport};
            if (!s.reported || s.reported->contentOffset != g.contentOffset ||
                s.reported->contentSize != g.contentSize || s.reported->containerSize != g.containerSize) {
                s.reported = g;
                action(g);
            }
        }
    }
    bool clipsHitTesting(const Node&) const override { return true; }
    bool takesWheelEverywhere() const override { return true; }
    void draw(Node& node, Painter& painter) const override
    {
        Rect r = painter.presented(node);
        QPainter& q = painter.qt();
        q.save();
        q.setClipRect(QRectF(r.x, r.y, r.width, r.height), Qt::IntersectClip);
        painter.drawChildren(node);
        q.restore();
    }
    // Clamps against the sizes from the last placement. Returning false at either end tells the
    // caller that nothing moved, and no frame is requested.
    bool scrollBy(Node& node, double dx, double dy) const override
    {
        auto& s = node.extra<ScrollState>();
        double before = s.offset;
        s.offset += vertical() ? dy : dx;
        clamp(s);
        if (s.offset == before)
            return false;
        node.graph.requestFrame();
        return true;
    }
};

struct ReaderPrimitive final : Primitive {
    std::function<View(ScrollViewProxy)> content;
    const char* kind() const override { return "ScrollViewReader"; }
    std::vector<ChildSpec> children(Node& node) const override
    {
        // The proxy may be kept by handlers that outlive this node, so it holds the node weakly
        // and does nothing once it is gone.
        std::weak_ptr<NodeObserver> weak = node.observer;
        auto scroll = std::make_shared<std::function<void(const std::string&, std::optional<UnitPoint>)>>(
            [weak](const std::string& id, std::optional<UnitPoint> anchor) {
                auto o = weak.lock();
                if (o && o->node)
                    requestScroll(*o->node, id, anchor);
            });
        View v = content(ScrollViewProxy(scroll));
        return {ChildSpec{kindKey(v), v}};
    }
};

} // namespace

// Marks each scroll view in the subtree, as it is not known here which one holds the id. Those
// without it drop the request when placed.
void requestScroll(Node& root, const std::string& id, std::optional<UnitPoint> anchor)
{
    forEachNode(root, [&](Node& n) {
        if (dynamic_cast<const ScrollViewPrimitive*>(n.desc.get()))
            n.extra<ScrollState>().pending = std::make_pair(id, anchor);
    });
    root.graph.requestFrame();
}

} // namespace detail

void ScrollViewProxy::scrollTo(const std::string& id, std::optional<UnitPoint> anchor) const
{
    if (m_scroll && *m_scroll)
        (*m_scroll)(id, anchor);
}

View ScrollView(View content)
{
    return ScrollView(ScrollViewOptions{}, std::move(content));
}

View ScrollView(ScrollViewOptions options, View content)
{
    auto p = std::make_shared<detail::ScrollViewPrimitive>();
    p->axis = options.axis;
    p->content = std::move(content);
    return View(p);
}

View ScrollViewReader(std::function<View(ScrollViewProxy)> content)
{
    auto p = std::make_shared<detail::ReaderPrimitive>();
    p->content = std::move(content);
    return View(p);
}

} // namespace tarvik::views
