/*
 * Gives views their modifiers for input, lifecycle, accessibility and transitions. The `View`
 * methods near the end store a setting through `attach`, wrap the view in a primitive of its own,
 * or put a value in the environment. The graph later calls the primitives' methods, which act on
 * the settings that are present and otherwise decline or fall back to `Wrapper`. Primitives are
 * const in these calls, so what must be remembered between updates, such as the last size or
 * value, is kept on the node.
 */
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Modifiers.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Shape.hpp"

#include <algorithm>
#include <utility>

namespace tarvik::views {

namespace detail {

// A priority that was set wins even when it is 0, since the test is for presence and not for the
// value.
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

// Replaces just the guide this modifier names; other guides still come from the content.
std::optional<double> AttachPrimitive::horizontalGuide(Node& node, HorizontalAlignment guide, Size size) const
{
    if (hGuide && *hGuide == guide)
        return guideValue({size.width, size.height});
    return Wrapper::horizontalGuide(node, guide, size);
}

std::optional<double> AttachPrimitive::verticalGuide(Node& node, VerticalAlignment guide, Size size) const
{
    if (vGuide && *vGuide == guide)
        return guideValue({size.width, size.height});
    return Wrapper::verticalGuide(node, guide, size);
}

// An empty answer means no content shape was given, and hit testing then goes by the frame.
std::optional<bool> AttachPrimitive::contains(const Node& node, Point point) const
{
    if (!contentShape)
        return std::nullopt;
    // Parts of the shape that reach outside the frame do not count, and the path is built only for
    // points inside it.
    if (!node.frame.contains(point))
        return false;
    return toQPath(contentShape->path(node.frame)).contains(QPointF(point.x, point.y));
}

void AttachPrimitive::activate(Node&) const
{
    if (onTap)
        onTap();
}

// Answers whether there was a handler to call, not whether the handler did anything.
bool AttachPrimitive::hoverChanged(Node&, bool inside) const
{
    if (!onHover)
        return false;
    onHover(inside);
    return true;
}

// A handler for any key decides alone: when one is set, the single-key handler beside it is not
// asked. The single-key one compares the key and disregards modifiers.
KeyPressResult AttachPrimitive::keyPress(Node&, const KeyPress& press) const
{
    if (onAnyKey)
        return onAnyKey(press);
    if (key && onKey && *key == press.key)
        return onKey();
    return KeyPressResult::ignored;
}

// Written only when the value differs, so focus that moved because the binding changed does not
// set the binding again.
void AttachPrimitive::focusChanged(Node&, bool focused) const
{
    if (focusBinding && focusBinding->get() != focused)
        focusBinding->set(focused);
}

// The ring is drawn after the content so that it lies on top. A view whose focus is bound gets
// none.
void AttachPrimitive::draw(Node& node, Painter& painter) const
{
    drawContent(node, painter);
    if (focusable && node.graph.focused() == &node && node.graph.showsFocusRing() && !bindsFocus(node))
        drawFocusRing(painter, painter.presented(node));
}

// Looks for a binding on this node and on the attached modifiers directly around it. The first
// ancestor of another kind ends the search, so a binding on an enclosing container does not count.
bool AttachPrimitive::bindsFocus(const Node& node) const
{
    for (const Node* ancestor = &node; ancestor; ancestor = ancestor->parent) {
        auto* attached = dynamic_cast<const AttachPrimitive*>(ancestor->desc.get());
        if (!attached)
            return false;
        if (attached->focusBinding)
            return true;
    }
    return false;
}

// Draws the ring just outside the frame. A stroke is centred on its path, so the path is moved out
// by half the width: for a frame from x 10 to 110 it runs from 8.5 to 111.5, and the stroke covers
// 7 to 10 and 110 to 113.
void AttachPrimitive::drawFocusRing(Painter& painter, Rect frame)
{
    constexpr double width = 3;
    constexpr double cornerRadius = 6;
    QPainter& qt = painter.qt();
    qt.save();
    qt.setRenderHint(QPainter::Antialiasing);
    qt.setBrush(Qt::NoBrush);
    qt.setPen(QPen(QColor(0, 122, 255, 128), width));
    const double outset = width / 2;
    qt.drawRoundedRect(QRectF(frame.x - outset, frame.y - outset, frame.width + width, frame.height + width),
                       cornerRadius, cornerRadius);
    qt.restore();
}

std::optional<std::string> AttachPrimitive::accessibilityLabel(const Node&) const
{
    return hidesAccessibility() ? std::nullopt : label;
}

// Fills in what is still empty, so a label, value or hint from an outer modifier wins over one
// further in. Traits and actions add up instead.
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
    // Modifiers are met outermost first, so the one declared first is put in front last.
    if (actionName)
        description.actions.insert(description.actions.begin(), *actionName);
    // 0 counts as not yet set, so an outer priority of 0 gives way to one further in.
    if (sortPriority && description.sortPriority == 0)
        description.sortPriority = *sortPriority;
}

// Runs the action only on an exact match of the name; false tells the caller that it was not found
// here.
bool AttachPrimitive::performAccessibilityAction(Node&, const std::string& name) const
{
    if (hidesAccessibility() || actionName != name || !namedAction)
        return false;
    namedAction();
    return true;
}

bool AttachPrimitive::performAccessibilityEscape(Node&) const
{
    if (!escapeAction)
        return false;
    escapeAction();
    return true;
}

// The screen sees the children whatever the accessibility settings are; these affect other
// audiences alone.
bool AttachPrimitive::showsChild(const Node&, const Node&, QueryAudience audience) const
{
    return audience == QueryAudience::screen || (!hidesAccessibility() && !ignoresAccessibilityChildren);
}

// Brings focus in line with the binding after the update, and starts the insertion transition of a
// node that has not appeared yet.
void AttachPrimitive::didUpdate(Node& node, const Primitive*) const
{
    if (focusBinding) {
        bool wants = focusBinding->get();
        Graph& graph = node.graph;
        // The callback runs later and holds the observer instead of the node, which may be gone by
        // then; `observer->node` is null in that case.
        auto observer = node.observer;
        graph.afterUpdate([observer, wants, &graph] {
            Node* bound = observer->node;
            if (!bound)
                return;
            Node* focusedNode = graph.focused();
            // Focus on the bound node or anywhere below it satisfies the binding, so a focused
            // field inside a bound group keeps its focus.
            bool inside = false;
            for (Node* ancestor = focusedNode; ancestor; ancestor = ancestor->parent)
                inside = inside || ancestor == bound;
            if (wants && !inside) {
                // Picks the first node inside that accepts focus, and the bound node itself if
                // there is none.
                Node* target = nullptr;
                forEachNode(*bound, [&](Node& candidate) {
                    if (!target && candidate.desc->acceptsFocus(candidate))
                        target = &candidate;
                });
                graph.setFocus(target ? target : bound);
            } else if (!wants && inside) {
                // Reached only when focus is inside, so a binding that is false does not take
                // focus from an unrelated view.
                graph.setFocus(nullptr);
            }
        });
    }
    if (transition && !node.appeared) {
        // Without an animation in effect no channel is made, and `drawContent` shows the content
        // at once.
        if (auto anim = node.graph.animationFor(node)) {
            AnimatedChannel channel;
            channel.from = 0;
            channel.to = 1;
            channel.start = node.graph.now();
            channel.animation = *anim;
            channel.active = true;
            node.channels["transition.insert"] = channel;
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

// Reports the size on the first placement and whenever it changes; a move at the same size is not
// reported.
void AttachPrimitive::place(Node& node, Rect frame) const
{
    Wrapper::place(node, frame);
    if (onSize) {
        auto& last = node.extra<std::optional<Size>>();
        if (!last || *last != frame.size()) {
            // Stored before the call, so a placement caused by the action is compared with the new
            // size.
            last = frame.size();
            onSize(frame.size());
        }
    }
}

// Draws the content somewhere between its transition state, at progress 0, and its normal look, at
// 1.
void AttachPrimitive::drawContent(Node& node, Painter& painter) const
{
    Node* contentNode = child(node);
    if (!contentNode)
        return;
    auto insert = node.channels.find("transition.insert");
    auto remove = node.channels.find("transition.remove");
    double progress = 1;
    // A removal is looked at first, so a view removed during its insertion follows the removal.
    if (remove != node.channels.end())
        progress = remove->second.value(node.graph.now());
    else if (insert != node.channels.end())
        progress = node.animated("transition.insert", 1);
    // Finished, or an animation that overshoots 1: drawn plainly, with no change to the painter.
    if (!transition || progress >= 1) {
        painter.drawNode(*contentNode);
        return;
    }
    // An animation may also swing below 0, which would push the opacity and scale past the
    // transition's own values.
    progress = std::max(0.0, progress);
    Rect rect = node.frame;
    // Goes in a straight line from the transition's value to 1: an opacity of 0.2 at progress 0.5
    // gives 0.2 + 0.8 * 0.5 = 0.6.
    double opacity = transition->opacity + (1 - transition->opacity) * progress;
    double scale = transition->scale + (1 - transition->scale) * progress;
    QPainter& qt = painter.qt();
    qt.save();
    // Multiplied into the current opacity, so fades set further out still apply.
    qt.setOpacity(qt.opacity() * opacity);
    double ax = rect.x + transition->anchor.x * rect.width, ay = rect.y + transition->anchor.y * rect.height;
    // The offset is full at progress 0 and gone at 1. `sizeOffset` is a fraction of the frame: 1
    // across a width of 200 at progress 0.25 moves the content by 200 * 0.75 = 150.
    qt.translate((transition->offset.x + transition->sizeOffset.x * rect.width) * (1 - progress),
                 (transition->offset.y + transition->sizeOffset.y * rect.height) * (1 - progress));
    // Moving to the anchor, scaling and moving back keeps the anchor point in place while the rest
    // grows around it.
    qt.translate(ax, ay);
    qt.scale(scale, scale);
    qt.translate(-ax, -ay);
    painter.drawNode(*contentNode);
    qt.restore();
}

namespace {

// Watches a value: runs an action after the update that changed it, or animates the subtree.
struct ChangePrimitive final : Wrapper {
    // Held without its type; `equal` and `fire` are given to cast it back, so the three must
    // belong together.
    std::shared_ptr<const void> value;
    std::function<bool(const void*, const void*)> equal;
    std::function<void(const void*, const void*)> fire;
    // Also runs the action the first time the value is seen, with that value as both old and new.
    bool initial = false;
    // A change then registers the animation for the subtree and does not call `fire`.
    bool animationOnly = false;
    std::optional<Animation> animation;
    const char* kind() const override { return "Change"; }

    // The value from the last update, kept on the node so that the next one can be compared with
    // it.
    struct Seen {
        std::shared_ptr<const void> value;
    };
    void didUpdate(Node& node, const Primitive* previous) const override
    {
        auto& seen = node.extra<Seen>();
        // Null marks the first update, so `value` itself must not be null, or each update would
        // look like the first.
        if (!seen.value) {
            seen.value = value;
            if (initial && fire) {
                // The copies keep the value and the action alive until the update is over.
                auto current = value;
                auto action = fire;
                node.graph.afterUpdate([current, action] { action(current.get(), current.get()); });
            }
            return;
        }
        (void)previous;
        if (equal(seen.value.get(), value.get()))
            return;
        // Replaced before anything runs, so one change is reported once. `old` keeps the former
        // value alive for the action.
        auto old = std::exchange(seen.value, value);
        if (animationOnly) {
            if (animation)
                node.graph.registerScopedAnimation(node, *animation);
            return;
        }
        auto current = value;
        auto action = fire;
        node.graph.afterUpdate([old, current, action] { action(old.get(), current.get()); });
    }
};

// Starts its work when the node appears, and again whenever the id differs from the one last
// started with.
struct TaskPrimitive final : Wrapper {
    // Null for a task without an id, which starts on appearance only.
    std::shared_ptr<const void> id;
    std::function<bool(const void*, const void*)> equal;
    std::function<void(std::stop_token)> work;
    const char* kind() const override { return "Task"; }
    struct Seen {
        std::shared_ptr<const void> id;
    };
    void didAppear(Node& node) const override
    {
        // Recorded here so that the next update, finding an equal id, does not start the work a
        // second time.
        node.extra<Seen>().id = id;
        node.graph.startTask(node, "task", work);
    }
    void didUpdate(Node& node, const Primitive*) const override
    {
        // Before the node appears there is nothing to restart: `didAppear` will start the work
        // with the id current then.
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
    // The content has to stay first, because `showsChild` recognises it by its position. The
    // prefix keeps the representation's key apart from the content's.
    std::vector<ChildSpec> children(Node& node) const override
    {
        auto out = Wrapper::children(node);
        // Hit testing is switched off because the representation shares the content's frame and
        // could otherwise catch the pointer.
        out.push_back(ChildSpec{"representation:" + kindKey(representation), representation.allowsHitTesting(false)});
        return out;
    }
    void place(Node& node, Rect frame) const override
    {
        for (auto& child : node.children)
            child->place(frame);
    }
    void draw(Node& node, Painter& painter) const override { painter.drawNode(*child(node)); }
    bool showsChild(const Node& node, const Node& shown, QueryAudience audience) const override
    {
        const bool isContent = &shown == node.children.front().get();
        // True for the content when the screen asks, and for the representation when another
        // audience does.
        return isContent == (audience == QueryAudience::screen);
    }
};

} // namespace

// Finds the outermost tag by following wrappers inward. The search stops at the first primitive
// that is not a wrapper, so tags on the children of a container are not found.
std::optional<std::string> tagOf(const View& view)
{
    const Primitive* primitive = view.primitive().get();
    while (primitive) {
        if (auto* attached = dynamic_cast<const AttachPrimitive*>(primitive); attached && attached->tagValue)
            return attached->tagValue;
        auto* wrapper = dynamic_cast<const Wrapper*>(primitive);
        if (!wrapper)
            break;
        primitive = wrapper->content.primitive().get();
    }
    return std::nullopt;
}

} // namespace detail

using namespace detail;

View View::contentShape(const Shape& shape) const
{
    // The lambdas given to `attach` refer to the arguments, and several move from them, so they
    // must run before the modifier returns and must not be kept.
    return attach(*this, [&](AttachPrimitive& attached) { attached.contentShape = shape; });
}
View View::allowsHitTesting(bool enabled) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.hitTesting = enabled; });
}
View View::onTapGesture(std::function<void()> action, int count) const
{
    return attach(*this, [&](AttachPrimitive& attached) {
        attached.onTap = std::move(action);
        attached.taps = count;
    });
}
View View::onHover(std::function<void(bool)> action) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.onHover = std::move(action); });
}
// Stores one key with its action; `keyPress` does not reach them if a handler for any key is set
// on the same primitive.
View View::onKeyPress(Key key, std::function<KeyPressResult()> action) const
{
    return attach(*this, [&](AttachPrimitive& attached) {
        attached.key = key;
        attached.onKey = std::move(action);
    });
}
View View::onKeyPress(std::function<KeyPressResult(const KeyPress&)> action) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.onAnyKey = std::move(action); });
}
// Reports Escape as handled whatever the action does, so a sheet around this view is not closed by
// the same key. The action must not be empty, as it is called without a check.
View View::onExitCommand(std::function<void()> action) const
{
    return onKeyPress(Key::escape, [action] {
        action();
        return KeyPressResult::handled;
    });
}
View View::help(std::string tooltip) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.tooltipText = std::move(tooltip); });
}
View View::pointerStyle(PointerStyle style) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.pointer = style; });
}
// The binding works both ways: `focusChanged` writes to it when focus moves, and `didUpdate` moves
// focus when its value asks for it.
View View::focused(Binding<bool> focus) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.focusBinding = focus; });
}
View View::focusable(bool focusable) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.focusable = focusable; });
}
// Put in the environment under a key, as the button style below is, not stored through `attach`.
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
    return attach(*this, [&](AttachPrimitive& attached) { attached.onAppear = std::move(action); });
}
View View::onDisappear(std::function<void()> action) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.onDisappear = std::move(action); });
}
// The watcher brings the value with its comparison and action. With `animationOnly` but no
// animation, changes are noted and nothing else happens.
View View::withChangeWatcher(ChangeWatcher watcher, bool initial, bool animationOnly,
                             std::optional<Animation> animation) const
{
    auto primitive = std::make_shared<ChangePrimitive>();
    primitive->value = std::move(watcher.value);
    primitive->equal = std::move(watcher.equal);
    primitive->fire = std::move(watcher.fire);
    primitive->initial = initial;
    primitive->animationOnly = animationOnly;
    primitive->animation = std::move(animation);
    return wrap(*this, primitive);
}
// The null comparison is harmless: `didUpdate` returns on a null id before it would use it.
View View::task(std::function<void(std::stop_token)> work) const
{
    return withTask(nullptr, nullptr, std::move(work));
}
// An id that is not null needs an `equal` that can compare it with an earlier one.
View View::withTask(std::shared_ptr<const void> id, std::function<bool(const void*, const void*)> equal,
                    std::function<void(std::stop_token)> work) const
{
    auto primitive = std::make_shared<TaskPrimitive>();
    primitive->id = std::move(id);
    primitive->equal = std::move(equal);
    primitive->work = std::move(work);
    return wrap(*this, primitive);
}
View View::onSizeChange(std::function<void(Size)> action) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.onSize = std::move(action); });
}

View View::accessibilityLabel(std::string label) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.label = std::move(label); });
}
View View::accessibilityHidden(bool hidden) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.hiddenFromAccessibility = hidden; });
}
View View::accessibilityAddTraits(AccessibilityTrait trait) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.trait = trait; });
}
View View::accessibilityValue(std::string value) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.value = std::move(value); });
}
View View::accessibilityHint(std::string hint) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.hint = std::move(hint); });
}
// The name and the action are stored together, because `performAccessibilityAction` needs both to
// act.
View View::accessibilityAction(std::string name, std::function<void()> action) const
{
    return attach(*this, [&](AttachPrimitive& attached) {
        attached.actionName = std::move(name);
        attached.namedAction = std::move(action);
    });
}
View View::accessibilityEscapeAction(std::function<void()> action) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.escapeAction = std::move(action); });
}
View View::accessibilitySortPriority(double priority) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.sortPriority = priority; });
}
// Hides the children from audiences other than the screen through `showsChild`; the element's own
// label and value are still described.
View accessibilityElementIgnoringChildren(View content)
{
    return attach(content, [&](AttachPrimitive& attached) { attached.ignoresAccessibilityChildren = true; });
}
View accessibilityAdjustableAction(View content, std::function<void(AccessibilityAdjustment)> action)
{
    return attach(content, [&](AttachPrimitive& attached) { attached.adjust = std::move(action); });
}
View View::accessibilityRepresentation(View representation) const
{
    auto primitive = std::make_shared<AccessibilityRepresentationPrimitive>();
    primitive->representation = std::move(representation);
    return wrap(*this, primitive);
}
View View::tag(std::string tag) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.tagValue = std::move(tag); });
}
// Has a visible effect on insertion only if an animation applies to the node at that time.
View View::transition(Transition transition) const
{
    return attach(*this, [&](AttachPrimitive& attached) { attached.transition = transition; });
}

View View::onScrollGeometryChange(std::function<void(const ScrollGeometry&)> action) const
{
    return environment<ScrollGeometryActionKey>(std::move(action));
}

} // namespace tarvik::views
