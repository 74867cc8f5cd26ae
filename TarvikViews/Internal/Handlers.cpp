/*
 * Answers the graph's calls for one view modifier: hits, hover, keys, focus, size reports,
 * transitions and accessibility are read from optional fields of AttachPrimitive, and an unset
 * field falls back to the wrapped content or to a neutral answer. The View methods at the end set
 * those fields through attach, build one of three special wrappers, or put a handler into the
 * environment for controls further down. State that must outlive a rebuilt primitive, such as the
 * last size or value seen, is kept in the Node. Handlers for focus and value changes are queued
 * with afterUpdate, so they run once the tree has settled.
 */
#include "TarvikViews/Internal/Modifiers.hpp"
#include "TarvikViews/Internal/Painter.hpp"
#include "TarvikViews/Internal/Primitives.hpp"
#include "TarvikViews/Shape.hpp"

#include <algorithm>
#include <utility>

namespace tarvik::views {

namespace detail {

// A priority set on this modifier hides whatever the wrapped content would report.
double AttachPrimitive::layoutPriority(const Node& node) const
{
    if (priority)
        return *priority;
    return Wrapper::layoutPriority(node);
}

double AttachPrimitive::zIndex(const Node& node) const
{
    if (z)
        return *z;
    return Wrapper::zIndex(node);
}

// Replaces the guide only when the alignment asked for is the one this modifier was given; other
// alignments still come from the content.
std::optional<double> AttachPrimitive::horizontalGuide(Node& node, HorizontalAlignment g, Size size) const
{
    if (hGuide && *hGuide == g)
        return guideValue({size.width, size.height});
    return Wrapper::horizontalGuide(node, g, size);
}

std::optional<double> AttachPrimitive::verticalGuide(Node& node, VerticalAlignment g, Size size) const
{
    if (vGuide && *vGuide == g)
        return guideValue({size.width, size.height});
    return Wrapper::verticalGuide(node, g, size);
}

// Returns nothing when no content shape is set, so no decision is made here. With a shape, the
// frame is tested first, so parts of the path outside the frame do not count. For a circle filling
// a 100 by 100 frame, a point at (2, 2) from the corner is inside the frame but about 68 from the
// centre, beyond the radius of 50, and gives false.
std::optional<bool> AttachPrimitive::contains(const Node& node, Point p) const
{
    if (!contentShape)
        return std::nullopt;
    if (!node.frame.contains(p))
        return false;
    return toQPath(contentShape->path(node.frame)).contains(QPointF(p.x, p.y));
}

void AttachPrimitive::activate(Node&) const
{
    if (onTap)
        onTap();
}

// The result tells the caller whether a handler was there to take the change, not what the handler
// did.
bool AttachPrimitive::hoverChanged(Node&, bool inside) const
{
    if (!onHover)
        return false;
    onHover(inside);
    return true;
}

KeyPressResult AttachPrimitive::keyPress(Node&, const KeyPress& press) const
{
    // The handler for any key comes first and its answer is final: when it returns ignored, the
    // single-key handler of the same modifier is not tried.
    if (onAnyKey)
        return onAnyKey(press);
    if (key && onKey && *key == press.key)
        return onKey();
    return KeyPressResult::ignored;
}

void AttachPrimitive::focusChanged(Node&, bool focused) const
{
    // Writes only on a difference, so a focus change that the binding itself asked for does not
    // set it a second time.
    if (focusBinding && focusBinding->get() != focused)
        focusBinding->set(focused);
}

void AttachPrimitive::draw(Node& node, Painter& painter) const
{
    drawContent(node, painter);
    // The ring is drawn after the content, so it lies on top. A view whose focus is bound gets
    // none, since the owner of the binding can show focus its own way.
    if (focusable && node.graph.focused() == &node && node.graph.showsFocusRing() && !bindsFocus(node))
        drawFocusRing(painter, painter.presented(node));
}

// Climbs from the node through directly nested AttachPrimitive nodes and stops at the first node
// of another kind, so a binding further out, beyond a stack for instance, does not count.
bool AttachPrimitive::bindsFocus(const Node& node) const
{
    for (const Node* n = &node; n; n = n->parent) {
        auto* attached = dynamic_cast<const AttachPrimitive*>(n->desc.get());
        if (!attached)
            return false;
        if (attached->focusBinding)
            return true;
    }
    return false;
}

void AttachPrimitive::drawFocusRing(Painter& painter, Rect frame)
{
    constexpr double width = 3;
    constexpr double cornerRadius = 6;
    QPainter& qt = painter.qt();
    qt.save();
    qt.setRenderHint(QPainter::Antialiasing);
    qt.setBrush(Qt::NoBrush);
    qt.setPen(QPen(QColor(0, 122, 255, 128), width));
    // A pen straddles its path, so the path is moved out by half the pen width and the stroke's
    // inner edge meets the frame. A 100 by 40 frame gives a 103 by 43 path starting 1.5 up and to
    // the left, and the ring covers the 3 units around the frame.
    const double outset = width / 2;
    qt.drawRoundedRect(QRectF(frame.x - outset, frame.y - outset, frame.width + width, frame.height + width),
                       cornerRadius, cornerRadius);
    qt.restore();
}

std::optional<std::string> AttachPrimitive::accessibilityLabel(const Node&) const
{
    return hidesAccessibility() ? std::nullopt : label;
}

// Fills only what is still empty, so the modifier asked first decides the label, value and hint,
// while traits add up. A hidden modifier contributes nothing.
void AttachPrimitive::describeAccessibility(const Node&, AccessibilityDescription& description) const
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

// Hiding affects only audiences other than the screen; the child is still shown there.
bool AttachPrimitive::showsChild(const Node&, const Node&, QueryAudience audience) const
{
    return audience == QueryAudience::screen || !hidesAccessibility();
}

// Brings keyboard focus in line with the binding after an update, and starts the insertion
// transition of a node that has not appeared yet.
void AttachPrimitive::didUpdate(Node& node, const Primitive*) const
{
    if (focusBinding) {
        bool wants = focusBinding->get();
        Graph& g = node.graph;
        // The callback holds the observer rather than the node, because the node may be gone by
        // the time it runs; its node pointer is then null and nothing happens.
        auto observer = node.observer;
        g.afterUpdate([observer, wants, &g] {
            Node* n = observer->node;
            if (!n)
                return;
            Node* f = g.focused();
            // Focus counts as inside when the focused node is this one or a descendant. A true
            // binding then leaves the focus where it is instead of pulling it back to the first
            // control, and a false one clears focus only when it is inside, so it cannot take
            // focus from an unrelated view.
            bool inside = false;
            for (Node* a = f; a; a = a->parent)
                inside = inside || a == n;
            if (wants && !inside) {
                Node* target = nullptr;
                // Takes the first node in drawing order that accepts focus; when there is none,
                // the modifier's own node gets it.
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
    // Without an animation in effect no channel is made, and drawContent then shows the content at
    // full progress at once.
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

void AttachPrimitive::didAppear(Node&) const
{
    if (onAppear)
        onAppear();
}

void AttachPrimitive::willDisappear(Node&) const
{
    if (onDisappear)
        onDisappear();
}

void AttachPrimitive::place(Node& node, Rect f) const
{
    // The content is placed before the size is reported, so the handler runs with the layout below
    // already done.
    Wrapper::place(node, f);
    if (onSize) {
        auto& last = node.extra<std::optional<Size>>();
        // The first placement is reported too, as nothing is stored yet. Later ones count only
        // when the size differs, so a pure move stays silent. The new size is stored before the
        // call.
        if (!last || *last != f.size()) {
            last = f.size();
            onSize(f.size());
        }
    }
}

// Draws the content at transition progress t, where 0 is the transition's full effect and 1 the
// plain view.
void AttachPrimitive::drawContent(Node& node, Painter& painter) const
{
    Node* content = child(node);
    if (!content)
        return;
    auto insert = node.channels.find("transition.insert");
    auto remove = node.channels.find("transition.remove");
    double t = 1;
    // A removal channel wins over an insertion channel, which may still be present when the view
    // leaves. With neither, t stays 1.
    if (remove != node.channels.end())
        t = remove->second.value(node.graph.now());
    else if (insert != node.channels.end())
        t = node.animated("transition.insert", 1);
    if (!transition || t >= 1) {
        painter.drawNode(*content);
        return;
    }
    // An animation may undershoot, so t is kept from going below zero; values of 1 and above have
    // already been drawn plainly.
    t = std::max(0.0, t);
    Rect r = node.frame;
    // Opacity and scale run from the transition's value to 1. With a scale of 0.8 and t at 0.5 the
    // view is drawn at 0.9, and an offset of 20 has shrunk to 10.
    double opacity = transition->opacity + (1 - transition->opacity) * t;
    double scale = transition->scale + (1 - transition->scale) * t;
    QPainter& q = painter.qt();
    q.save();
    q.setOpacity(q.opacity() * opacity);
    double ax = r.x + transition->anchor.x * r.width, ay = r.y + transition->anchor.y * r.height;
    q.translate(transition->offset.x * (1 - t), transition->offset.y * (1 - t));
    // Moving the anchor to the origin, scaling and moving back keeps the anchor point fixed while
    // the view grows around it.
    q.translate(ax, ay);
    q.scale(scale, scale);
    q.translate(-ax, -ay);
    painter.drawNode(*content);
    q.restore();
}

namespace {

// Watches a value: runs an action after the update that changed it, or animates the subtree.
struct ChangePrimitive final : Wrapper {
    // The value's type is erased: equal and fire get raw pointers to it and must have been made
    // for the same type as the value.
    std::shared_ptr<const void> value;
    std::function<bool(const void*, const void*)> equal;
    std::function<void(const void*, const void*)> fire;
    bool initial = false;
    // When set, a change registers the animation for this subtree and fire is not called for it.
    bool animationOnly = false;
    std::optional<Animation> animation;
    const char* kind() const override { return "Change"; }

    // The last value seen, kept in the node because the primitive is replaced when the view is
    // evaluated again.
    struct Seen {
        std::shared_ptr<const void> value;
    };
    void didUpdate(Node& node, const Primitive* previous) const override
    {
        auto& seen = node.extra<Seen>();
        if (!seen.value) {
            seen.value = value;
            // With initial set, the first value is reported as both old and new. A value going 1,
            // 1, 2 then fires (1, 1), nothing, and (1, 2).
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
        // The new value is stored before anything is queued, so one change is reported once. The
        // queued call owns both values and a copy of the function, and so does not depend on this
        // primitive still existing.
        auto old = std::exchange(seen.value, value);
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

// Runs work when the view appears and starts it again when the id changes. A null id means that it
// is started on appearing only.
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
        // Updates before the view has appeared are skipped, since didAppear starts the work and
        // records the id itself; otherwise it would start twice.
        if (!node.appeared || !id)
            return;
        auto& seen = node.extra<Seen>();
        if (seen.id && equal(seen.id.get(), id.get()))
            return;
        seen.id = id;
        node.graph.startTask(node, "task", work);
    }
};

// The content is drawn and takes events; assistive technologies see the representation, laid
// out in the same frame, instead.
struct AccessibilityRepresentationPrimitive final : Wrapper {
    View representation;
    const char* kind() const override { return "AccessibilityRepresentation"; }
    std::vector<ChildSpec> children(Node& node) const override
    {
        auto out = Wrapper::children(node);
        // The prefix keeps the two keys apart even when content and representation are of the same
        // kind. Hit testing is off so that the representation, which fills the same frame, does
        // not take the pointer from the content.
        out.push_back(ChildSpec{"representation:" + kindKey(representation), representation.allowsHitTesting(false)});
        return out;
    }
    void place(Node& node, Rect f) const override
    {
        for (auto& c : node.children)
            c->place(f);
    }
    void draw(Node& node, Painter& painter) const override { painter.drawNode(*child(node)); }
    bool showsChild(const Node& node, const Node& c, QueryAudience audience) const override
    {
        // Relies on the content being the first child. The screen gets the content and not the
        // representation; for other audiences it is the other way round.
        const bool isContent = &c == node.children.front().get();
        return isContent == (audience == QueryAudience::screen);
    }
};

} // namespace

// The outermost tag wins, and the search ends at the first primitive that is not a Wrapper, so
// tags inside a container's children are not found.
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
    // The press is reported as handled whatever the action does, as the action has no result of
    // its own.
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
    // Goes through the environment instead of attach, because the handler is meant for controls
    // somewhere below and not for this view.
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
// The watcher brings a value together with its matching equal and fire. Unless animationOnly is
// set, fire must not be empty, because a change calls it without a check.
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
View View::task(std::function<void(std::stop_token)> work) const
{
    // No id and no comparison: TaskPrimitive checks for the missing id before it would call equal.
    return withTask(nullptr, nullptr, std::move(work));
}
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

View View::onScrollGeometryChange(std::function<void(const ScrollGeometry&)> action) const
{
    return environment<ScrollGeometryActionKey>(std::move(action));
}

} // namespace tarvik::views
