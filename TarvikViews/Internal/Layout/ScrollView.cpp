#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvik::views {

namespace detail {

namespace {

struct ScrollState {
    double offset = 0;
    Size content;
    Size viewport;
    struct Request {
        std::string id;
        std::optional<UnitPoint> anchor;
        // The animation the request was made in: the offset moves to the row over time.
        std::optional<Animation> animation;
    };
    std::optional<Request> pending;
    std::optional<ScrollGeometry> reported;
    // Set by lazy content that measured lines while it was placed.
    bool contentMoved = false;
    double anchorShift = 0;
    // The view was brought to the end of its content (by the wheel, or by scrolling to the last
    // row): it stays there while lazy content measured on the way changes its length, as it does
    // when rows far down turn out longer than estimated.
    bool keepsEnd = false;
};

// The offset drawn while a scroll made inside an animation moves to its target.
constexpr const char* motionChannel = "scroll.offset";

struct ScrollViewPrimitive final : Primitive {
    Axis axis = Axis::vertical;
    bool clipsContent = true;
    View content;
    const char* kind() const override { return "ScrollView"; }
    std::vector<ChildSpec> children(Node&) const override { return {ChildSpec{kindKey(content), content}}; }
    EnvironmentValues childEnvironment(Node&, const EnvironmentValues& env) const override
    {
        if (!env.get<ScrollGeometryActionKey>())
            return env;
        return env.with<ScrollGeometryActionKey>(nullptr);
    }
    bool vertical() const { return axis == Axis::vertical; }
    ProposedSize contentProposal(ProposedSize proposal) const
    {
        return vertical() ? ProposedSize{proposal.width, std::nullopt} : ProposedSize{std::nullopt, proposal.height};
    }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        Size contentSize = node.children.front()->sizeThatFits(contentProposal(proposal));
        return {proposal.width.value_or(contentSize.width), proposal.height.value_or(contentSize.height)};
    }
    double limit(const ScrollState& scroll) const
    {
        return std::max(0.0, vertical() ? scroll.content.height - scroll.viewport.height
                                        : scroll.content.width - scroll.viewport.width);
    }
    bool atEnd(const ScrollState& scroll) const { return limit(scroll) > 0 && scroll.offset >= limit(scroll) - 0.5; }
    void clamp(ScrollState& scroll) const { scroll.offset = std::clamp(scroll.offset, 0.0, limit(scroll)); }
    // Where the content is drawn: the offset, or on the way there while an animated scroll runs.
    double shownOffset(Node& node, const ScrollState& scroll) const
    {
        auto found = node.channels.find(motionChannel);
        if (found == node.channels.end())
            return scroll.offset;
        AnimatedChannel& motion = found->second;
        const double now = node.graph.now();
        if (!motion.active || motion.animation.isFinished(now - motion.start, motion.velocity)) {
            node.channels.erase(found);
            return scroll.offset;
        }
        // The target follows the offset as lazy rows measured on the way move it.
        motion.to = scroll.offset;
        return std::clamp(motion.value(now), 0.0, limit(scroll));
    }
    // Moves the content to `scroll.offset` from where it is drawn now, over `animation`.
    void animateTo(Node& node, const ScrollState& scroll, double shown, const Animation& animation) const
    {
        if (std::abs(shown - scroll.offset) < 0.5)
            return;
        AnimatedChannel motion;
        motion.from = shown;
        motion.to = scroll.offset;
        motion.start = node.graph.now();
        motion.animation = animation;
        motion.active = true;
        node.channels[motionChannel] = motion;
        node.graph.requestFrame();
    }
    // Stops an animated scroll where it is drawn now (the wheel takes over from there).
    void stopMotion(Node& node, ScrollState& scroll) const
    {
        if (node.channels.count(motionChannel)) {
            scroll.offset = shownOffset(node, scroll);
            node.channels.erase(motionChannel);
        }
    }
    void placeContent(Node& node, Rect frame, ScrollState& scroll) const
    {
        Node& content = *node.children.front();
        // Lazy content that measured lines on the way asks for another pass, which settles in a few.
        for (int pass = 0;; ++pass) {
            Size size = content.sizeThatFits(contentProposal({frame.width, frame.height}));
            scroll.content = size;
            scroll.viewport = frame.size();
            if (scroll.keepsEnd)
                scroll.offset = limit(scroll);
            clamp(scroll);
            const double shown = shownOffset(node, scroll);
            if (vertical())
                content.place({frame.x + std::max(0.0, (frame.width - size.width) / 2), frame.y - shown, size.width,
                               size.height});
            else
                content.place({frame.x - shown, frame.y + std::max(0.0, (frame.height - size.height) / 2), size.width,
                               size.height});
            if (!scroll.contentMoved)
                break;
            if (pass == 3) {
                // Still settling (the end moves as rows far down are measured): the next frame goes on.
                node.invalidatePlacement();
                node.graph.requestLayout();
                break;
            }
            scroll.contentMoved = false;
            const double shift = std::exchange(scroll.anchorShift, 0);
            if (!scroll.keepsEnd)
                scroll.offset += shift;
            if (auto motion = node.channels.find(motionChannel); motion != node.channels.end())
                motion->second.from += shift;
        }
        scroll.contentMoved = false;
        scroll.anchorShift = 0;
    }
    std::optional<double> targetOffset(Node& node, const std::string& id, std::optional<UnitPoint> anchor,
                                       const ScrollState& scroll) const
    {
        Node& content = *node.children.front();
        std::optional<double> start, length;
        forEachNode(content, [&](Node& candidate) {
            if (start)
                return;
            if (candidate.desc->explicitId(candidate) == id || candidate.key == "@" + id) {
                start = vertical() ? candidate.frame.y - content.frame.y : candidate.frame.x - content.frame.x;
                length = vertical() ? candidate.frame.height : candidate.frame.width;
            } else if (auto lazy = lazySpanOf(candidate, id)) {
                start = (vertical() ? candidate.frame.y - content.frame.y : candidate.frame.x - content.frame.x) +
                        lazy->start;
                length = lazy->length;
            }
        });
        if (!start)
            return std::nullopt;
        double view = vertical() ? scroll.viewport.height : scroll.viewport.width;
        double fraction = anchor ? (vertical() ? anchor->y : anchor->x) : -1;
        if (fraction < 0) {
            // Without an anchor: the least scrolling that shows the whole row.
            if (*start < scroll.offset)
                return *start;
            if (*start + *length > scroll.offset + view)
                return *start + *length - view;
            return scroll.offset;
        }
        return *start + fraction * *length - fraction * view;
    }
    void place(Node& node, Rect frame) const override
    {
        auto& scroll = node.extra<ScrollState>();
        placeContent(node, frame, scroll);
        if (scroll.pending) {
            const double shown = shownOffset(node, scroll);
            const std::optional<Animation> animation = scroll.pending->animation;
            // Placed at the target while it is found, so that lazy rows there are built and measured.
            node.channels.erase(motionChannel);
            // Lazy rows measured on the way move the target; settle in a few passes.
            for (int pass = 0; pass < 4; ++pass) {
                auto target = targetOffset(node, scroll.pending->id, scroll.pending->anchor, scroll);
                if (!target)
                    break;
                double before = scroll.offset;
                scroll.offset = *target;
                scroll.keepsEnd = false;
                placeContent(node, frame, scroll);
                if (std::abs(before - scroll.offset) < 0.5 && pass > 0)
                    break;
            }
            scroll.pending.reset();
            scroll.keepsEnd = atEnd(scroll);
            if (animation)
                animateTo(node, scroll, shown, *animation);
            if (scroll.keepsEnd || animation)
                placeContent(node, frame, scroll);
        }
        // An animated scroll moves the content at every frame until it arrives.
        if (node.channels.contains(motionChannel))
            node.invalidatePlacement();
        if (auto action = node.env.get<ScrollGeometryActionKey>()) {
            const double shown = shownOffset(node, scroll);
            ScrollGeometry geometry{vertical() ? Point{0, shown} : Point{shown, 0}, scroll.content, scroll.viewport};
            if (!scroll.reported || scroll.reported->contentOffset != geometry.contentOffset ||
                scroll.reported->contentSize != geometry.contentSize ||
                scroll.reported->containerSize != geometry.containerSize) {
                scroll.reported = geometry;
                action(geometry);
            }
        }
    }
    bool insidePlacedByFrame() const override { return true; }
    bool clipsHitTesting(const Node&) const override { return true; }
    bool takesWheelEverywhere() const override { return true; }
    void draw(Node& node, Painter& painter) const override
    {
        if (!clipsContent) {
            painter.drawChildren(node);
            return;
        }
        Rect shown = painter.presented(node);
        QPainter& qt = painter.qt();
        qt.save();
        qt.setClipRect(QRectF(shown.x, shown.y, shown.width, shown.height), Qt::IntersectClip);
        painter.drawChildren(node);
        qt.restore();
    }
    bool scrollBy(Node& node, double dx, double dy) const override
    {
        auto& scroll = node.extra<ScrollState>();
        stopMotion(node, scroll);
        double before = scroll.offset;
        scroll.offset += vertical() ? dy : dx;
        clamp(scroll);
        scroll.keepsEnd = (vertical() ? dy : dx) > 0 && atEnd(scroll);
        // At the end, lazy content may still be finding its length: the wheel lays it out again.
        if (scroll.offset == before && !scroll.keepsEnd)
            return false;
        node.invalidatePlacement();
        node.graph.requestFrame();
        return true;
    }
};

struct ReaderPrimitive final : Primitive {
    std::function<View(ScrollViewProxy)> content;
    const char* kind() const override { return "ScrollViewReader"; }
    std::vector<ChildSpec> children(Node& node) const override
    {
        std::weak_ptr<NodeObserver> weak = node.observer;
        auto scroll = std::make_shared<std::function<void(const std::string&, std::optional<UnitPoint>)>>(
            [weak](const std::string& id, std::optional<UnitPoint> anchor) {
                auto observer = weak.lock();
                if (observer && observer->node)
                    requestScroll(*observer->node, id, anchor);
            });
        View view = content(ScrollViewProxy(scroll));
        return {ChildSpec{kindKey(view), view}};
    }
};

} // namespace

bool followLazyContent(Node& scrollView, Axis axis, double shift)
{
    auto* scroll = dynamic_cast<const ScrollViewPrimitive*>(scrollView.desc.get());
    if (!scroll || scroll->axis != axis)
        return false;
    auto& state = scrollView.extra<ScrollState>();
    state.contentMoved = true;
    state.anchorShift += shift;
    return true;
}

void requestScroll(Node& root, const std::string& id, std::optional<UnitPoint> anchor)
{
    const Transaction& transaction = currentTransaction();
    std::optional<Animation> animation;
    if (!transaction.disablesAnimations)
        animation = transaction.animation;
    forEachNode(root, [&](Node& candidate) {
        if (dynamic_cast<const ScrollViewPrimitive*>(candidate.desc.get())) {
            candidate.extra<ScrollState>().pending = ScrollState::Request{id, anchor, animation};
            candidate.invalidatePlacement();
        }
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
    auto primitive = std::make_shared<detail::ScrollViewPrimitive>();
    primitive->axis = options.axis;
    primitive->clipsContent = options.clipsContent;
    primitive->content = std::move(content);
    return View(primitive);
}

View ScrollViewReader(std::function<View(ScrollViewProxy)> content)
{
    auto primitive = std::make_shared<detail::ReaderPrimitive>();
    primitive->content = std::move(content);
    return View(primitive);
}

} // namespace tarvik::views
