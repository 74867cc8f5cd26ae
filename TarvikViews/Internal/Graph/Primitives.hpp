#pragma once

#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Stacks.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::views::detail {

// Children as a container sees them: groups and for-each expanded, each with its identity key.
std::vector<ChildSpec> expand(const std::vector<View>& views);

struct ForEachPrimitive final : Primitive {
    std::size_t count = 0;
    std::function<std::string(std::size_t)> idOf;
    std::function<View(std::size_t)> make;
    // The ids when given as one list, which then stands for them all; null when `idOf` works each out.
    std::shared_ptr<const std::vector<std::string>> ids;
    const char* kind() const override { return "ForEach"; }
    std::vector<ChildSpec> children(Node&) const override;
};

// A lazily built row: the key is known up front, the view is made on demand.
struct LazyEntry {
    std::string key;
    // The row of a ForEach is made by it at `index`; any other row is its own view. Entries are
    // rebuilt at every evaluation, so they hold no function of their own to copy.
    std::shared_ptr<const ForEachPrimitive> each;
    std::size_t index = 0;
    std::optional<View> view;

    View make() const { return each ? each->make(index) : *view; }
};
std::vector<LazyEntry> expandLazily(const std::vector<View>& views);

std::optional<std::string> explicitIdOf(const View& view);

// A modifier with one content child; layout, drawing and events pass through unless overridden.
struct ContentWrapper : Primitive {
    View content;
    std::vector<ChildSpec> children(Node&) const override { return {ChildSpec{kindKey(content), content}}; }
};
View wrapContent(const View& content, std::shared_ptr<ContentWrapper> wrapper);

// Private environment values that carry handlers down to the controls that use them.
struct SubmitActionKey {
    using Value = std::function<void()>;
    static Value defaultValue() { return nullptr; }
};
struct ScrollGeometryActionKey {
    using Value = std::function<void(const ScrollGeometry&)>;
    static Value defaultValue() { return nullptr; }
};
struct ButtonStyleKey {
    using Value = std::function<View(View, bool, bool)>;
    static Value defaultValue() { return nullptr; }
};
struct TintKey {
    using Value = std::optional<Color>;
    static Value defaultValue() { return std::nullopt; }
};
struct LayoutAxisKey {
    // The axis of the nearest enclosing stack: 0 none, 1 horizontal, 2 vertical.
    using Value = int;
    static Value defaultValue() { return 0; }
};

// The environment a stack gives its children: its parent's with the stack's axis. Kept per node so
// that an unchanged environment keeps its storage and the children need no new evaluation.
struct StackEnvironment {
    EnvironmentValues in;
    EnvironmentValues out;
    bool valid = false;
    const EnvironmentValues& of(const EnvironmentValues& env, int axis);
};

// The standard alert: title, message, the text field of an alert that asks for text, and its
// buttons; any button closes it.
View alertContent(const std::string& title, const std::string& message, const std::vector<AlertButton>& buttons,
                  Binding<bool> isPresented, const std::optional<AlertTextField>& field = std::nullopt);

// The list a menu shows: its items stacked, each closing the menu when chosen.
View menuContent(const std::vector<View>& items, Binding<bool> isOpen);

// The tag a view carries (`View::tag`), looking through modifiers.
std::optional<std::string> tagOf(const View& view);

View presentationView(const View& content, Presentation::Kind kind, std::function<bool()> isPresented,
                      std::function<std::string()> identity, std::function<void()> dismiss,
                      std::function<View()> makeContent);

// What assistive technologies are told about the element `node` belongs to: the node with the
// modifiers wrapped around it and the single views it wraps.
AccessibilityDescription describeAccessibility(Node& node);
// The outermost node of the element `node` belongs to: its identity for assistive technologies.
Node& accessibilityElementOf(Node& node);
// The node whose action that element performs when an assistive technology activates it.
Node* accessibilityActionTarget(Node& node);
// Performs the element's own action `name`; false when it offers none of that name.
bool performAccessibilityAction(Node& element, const std::string& name);
// Performs the escape action of the nearest view around `node` that offers one.
bool performAccessibilityEscape(Node& node);
// Whether a view around `node` offers an escape action.
bool offersAccessibilityEscape(const Node& node);
// The elements of a subtree in reading order: by sort priority, then as they are laid out.
std::vector<Node*> accessibilityElements(Node& root);
// The element that holds `element` (one that contains its children), or null.
Node* accessibilityContainerOf(Node& element);
// Whether `element` holds the elements inside it.
bool isAccessibilityContainer(Node& element);

// The named coordinate spaces around a node, nearest first, with their frames.
std::vector<std::pair<std::string, Rect>> namedSpacesAround(const Node& node);

// Walks a subtree in drawing order.
void forEachNode(Node& node, const std::function<void(Node&)>& visit);

// Where the child with `id` lies along a lazy stack or grid, built or not, and how long its line is
// (measured once built, else estimated); nullopt for other nodes.
struct LazySpan {
    double start = 0;
    double length = 0;
};
std::optional<LazySpan> lazySpanOf(Node& node, const std::string& id);

// Sets a scroll view inside `root` to bring the node with `id` into view at its next layout.
void requestScroll(Node& root, const std::string& id, std::optional<UnitPoint> anchor);

// Tells a scroll view that lazy content inside it measured lines while it was being placed: the
// view lays its content out again in the same frame, its offset moved by `shift` so that what was
// in view stays put. False when the scroll view does not scroll along `axis`.
bool followLazyContent(Node& scrollView, Axis axis, double shift);

} // namespace tarvik::views::detail
