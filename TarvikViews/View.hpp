#pragma once

#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/DragAndDrop.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/ShapeStyle.hpp"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace tarvik {
struct Date;
}

namespace tarvik::views {

class View;
class ViewContext;
class Shape;
struct ToolbarItem;
struct KeyboardShortcut;

namespace detail {
struct Primitive;
class Node;

struct CompositeOps {
    virtual ~CompositeOps() = default;
    virtual View evaluate(ViewContext& context) const = 0;
    virtual bool equals(const CompositeOps& other) const = 0;
    virtual const std::type_info& type() const = 0;
};
std::shared_ptr<const Primitive> makeComposite(std::shared_ptr<const CompositeOps> ops);

// What a reader of one preference key does with the values published inside it.
struct PreferenceReading {
    const void* key;
    // The merge of the published values, each given behind an untyped pointer.
    std::function<std::shared_ptr<const void>(const std::vector<const void*>&)> merge;
    std::function<bool(const void*, const void*)> equal;
    std::function<void(const void*)> fire;
};

// Storage of one piece of view state, owned by its node.
struct StateSlotData {
    std::shared_ptr<void> box;
    std::shared_ptr<Observer> owner;
};
} // namespace detail

// A composite view: any type with `View body(ViewContext&) const` (or `View body() const`).
template <class T>
concept CompositeView = requires(const T& view, ViewContext& context)
{
    {
        view.body(context)
        } -> std::convertible_to<View>;
}
|| requires(const T& view)
{
    {
        view.body()
        } -> std::convertible_to<View>;
};

// Size options of `frame`: a fixed width or height, or minimum/ideal/maximum per axis.
struct FrameOptions {
    std::optional<double> width = std::nullopt;
    std::optional<double> height = std::nullopt;
    std::optional<double> minWidth = std::nullopt;
    std::optional<double> idealWidth = std::nullopt;
    std::optional<double> maxWidth = std::nullopt;
    std::optional<double> minHeight = std::nullopt;
    std::optional<double> idealHeight = std::nullopt;
    std::optional<double> maxHeight = std::nullopt;
    Alignment alignment = Alignment::center;
};

enum class Key {
    escape,
    returnKey,
    tab,
    space,
    deleteBackward,
    deleteForward,
    upArrow,
    downArrow,
    leftArrow,
    rightArrow,
    home,
    end,
    // The context-menu key (a menu symbol, beside the right-hand Control key), and F10.
    menu,
    f10,
    character
};
struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;
};
struct KeyPress {
    Key key = Key::character;
    std::string characters = {};
    KeyModifiers modifiers = {};
};
enum class KeyPressResult { handled, ignored };
// A press of the pointer: which tap of a quick series it is (2 for a double click) and the keys held.
struct PointerPress {
    int clickCount = 1;
    KeyModifiers modifiers = {};
};

// How a view enters and leaves: its opacity, scale and offset at the start of an insertion and the
// end of a removal. The offset is in points plus fractions of the view's own size.
struct Transition {
    double opacity = 1;
    double scale = 1;
    UnitPoint anchor = {};
    Point offset = {};
    Point sizeOffset = {};

    static Transition identity() { return {}; }
    static Transition opacityTransition() { return {0, 1, {}, {}}; }
    static Transition scaleTransition(double scale = 0, UnitPoint anchor = {}) { return {1, scale, anchor, {}}; }
    static Transition move(Point offset) { return {1, 1, {}, offset}; }
    // In from one edge (top, leading, bottom or trailing) by the view's own size.
    static Transition move(Edge edge)
    {
        const Point fraction = edge == Edge::top       ? Point{0, -1}
                               : edge == Edge::bottom  ? Point{0, 1}
                               : edge == Edge::leading ? Point{-1, 0}
                                                       : Point{1, 0};
        return {1, 1, {}, {}, fraction};
    }
    Transition combined(const Transition& other) const
    {
        return {opacity * other.opacity,
                scale * other.scale,
                anchor,
                {offset.x + other.offset.x, offset.y + other.offset.y},
                {sizeOffset.x + other.sizeOffset.x, sizeOffset.y + other.sizeOffset.y}};
    }
};

enum class AccessibilityTrait { isButton, isSelected, isHeader, isImage, isToggle, isStaticText, updatesFrequently };

// What assistive technologies are told about one element.
struct AccessibilityDescription {
    std::optional<std::string> label = std::nullopt;
    std::optional<std::string> value = std::nullopt;
    std::optional<std::string> hint = std::nullopt;
    std::vector<AccessibilityTrait> traits = {};
    // The names of its own actions beyond its default one, in the order they were declared.
    std::vector<std::string> actions = {};
    // Elements of higher priority are read first; equal ones keep their order.
    double sortPriority = 0;
};

// The pointer shown over a view in a window: the arrow, the text I-beam or the pointing hand.
enum class PointerStyle { arrow, horizontalText, link };

// A height a sheet rests at: half or all of the height a sheet may take, a fraction of that
// height, or a fixed height (no more than a sheet may take).
struct PresentationDetent {
    enum class Kind { medium, large, fraction, height };
    Kind kind = Kind::large;
    double value = 0;

    static PresentationDetent medium() { return {Kind::medium, 0}; }
    static PresentationDetent large() { return {Kind::large, 0}; }
    static PresentationDetent fraction(double part) { return {Kind::fraction, part}; }
    static PresentationDetent height(double points) { return {Kind::height, points}; }
    // The sheet's height at this detent when a sheet may be at most `available` points high.
    double resolve(double available) const;
    friend bool operator==(const PresentationDetent&, const PresentationDetent&) = default;
};

enum class Visibility { automatic, visible, hidden };

// How a picker shows its options: a pop-up menu, a row of segments, or all of them in place
// (as a list with a check mark, or as radio buttons).
enum class PickerStyle { menu, segmented, inlined, radioGroup };

// How a view keeps an aspect ratio in the space it is offered: all of it visible, or all the space covered.
enum class ContentMode { fit, fill };

// Views in one namespace with the same matched-geometry id are one view moving between places.
struct Namespace {
    std::string name;
};

enum class ButtonRole { none, cancel, destructive };
struct AlertButton {
    std::string label = {};
    ButtonRole role = ButtonRole::none;
    std::function<void()> action = {};
};

// The one-line text field of an alert that asks for text.
struct AlertTextField {
    std::string placeholder;
    Binding<std::string> text;
};

// Geometry a scroll view reports.
struct ScrollGeometry {
    Point contentOffset = {};
    Size contentSize = {};
    Size containerSize = {};
};

// A view value: what part of the screen should be, built from state. Cheap to copy; immutable.
class View {
public:
    View();
    template <CompositeView T>
    View(T composite);
    explicit View(std::shared_ptr<const detail::Primitive> primitive) : m_primitive(std::move(primitive)) {}
    // A colour or gradient as a view fills all the space it is offered.
    View(Color color);
    View(LinearGradient gradient);
    View(RadialGradient gradient);
    View(AngularGradient gradient);

    const std::shared_ptr<const detail::Primitive>& primitive() const { return m_primitive; }

    // Layout.
    View padding(double length = 16) const;
    View padding(Edge edges, double length = 16) const;
    View padding(EdgeInsets insets) const;
    View frame(FrameOptions options) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View layoutPriority(double priority) const;
    View alignmentGuide(HorizontalAlignment guide, std::function<double(ViewDimensions)> value) const;
    View alignmentGuide(VerticalAlignment guide, std::function<double(ViewDimensions)> value) const;
    View offset(double x, double y) const;
    View ignoresSafeArea() const { return *this; }
    View zIndex(double z) const;
    // Offers the content the largest (fit) or smallest (fill) size of this width-to-height ratio
    // inside the offered size; without a ratio, the content's own ideal proportions.
    View aspectRatio(std::optional<double> ratio = std::nullopt, ContentMode mode = ContentMode::fit) const;
    View scaledToFit() const { return aspectRatio(std::nullopt, ContentMode::fit); }
    View scaledToFill() const { return aspectRatio(std::nullopt, ContentMode::fill); }
    // A view appearing under an animation starts from where the view with the same id in the
    // same namespace was last placed, and moves to its own place.
    View matchedGeometryEffect(std::string id, Namespace ns) const;

    // Decoration.
    View background(View content, Alignment alignment = Alignment::center) const;
    View overlay(View content, Alignment alignment = Alignment::center) const;
    // `content` over this view, outside its layout, at its leading edge: hanging `gap` points below
    // it where it fits in the scene, otherwise standing `gap` points above it where it fits there.
    View overlayHanging(View content, double gap) const;
    View foregroundStyle(ShapeStyle style) const;
    View foregroundColor(Color color) const { return foregroundStyle(color); }
    View tint(Color color) const;

    // Text.
    View font(Font font) const;
    View fontWeight(Font::Weight weight) const;
    View monospacedDigit() const;
    View tracking(double tracking) const;
    View lineLimit(std::optional<int> limit) const;
    View lineLimit(int min, int max) const;
    View truncationMode(TruncationMode mode) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View lineSpacing(double spacing) const;
    View textSelection(TextSelectability selectability) const;

    // Effects.
    View opacity(double value) const;
    View shadow(Color color, double radius, double x = 0, double y = 0) const;
    View blur(double radius, bool opaque = false) const;
    View scaleEffect(double scale, UnitPoint anchor = {}) const;
    View scaleEffect(double x, double y, UnitPoint anchor = {}) const;
    View rotationEffect(Angle angle, UnitPoint anchor = {}) const;
    View clipShape(const Shape& shape) const;
    View clipped() const;
    View mask(View mask) const;
    View blendMode(BlendMode mode) const;
    View compositingGroup() const;
    View hidden() const;

    // Interaction.
    View contentShape(const Shape& shape) const;
    View allowsHitTesting(bool enabled) const;
    View disabled(bool disabled) const;
    View onTapGesture(std::function<void()> action, int count = 1) const;
    // A tap that reports where it landed, in this view's own coordinates.
    View onTapGesture(std::function<void(Point)> action) const;
    View onHover(std::function<void(bool)> action) const;
    View onKeyPress(Key key, std::function<KeyPressResult()> action) const;
    View onKeyPress(std::function<KeyPressResult(const KeyPress&)> action) const;
    View onExitCommand(std::function<void()> action) const;
    View help(std::string tooltip) const;
    View pointerStyle(PointerStyle style) const;
    View focused(Binding<bool> focus) const;
    // Focus shared among several views: this one holds it while `focus` equals `value`.
    template <std::equality_comparable T>
    View focused(Binding<std::optional<T>> focus, T value) const;
    View pickerStyle(PickerStyle style) const;
    View focusable(bool focusable = true) const;
    View onSubmit(std::function<void()> action) const;
    template <class S>
    View buttonStyle(S style) const;

    // Life cycle.
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    template <std::equality_comparable T>
    View onChange(const T& value,
                  std::type_identity_t<std::function<void(const T& oldValue, const T& newValue)>> action,
                  bool initial = false) const;
    // Runs `work` on a worker thread while the view is shown; it is cancelled (stop requested)
    // when the view disappears. Post results back with ViewContext::post.
    View task(std::function<void(std::stop_token)> work) const;
    template <std::equality_comparable T>
    View task(const T& id, std::function<void(std::stop_token)> work) const;
    View onSizeChange(std::function<void(Size)> action) const;

    // Accessibility.
    View accessibilityLabel(std::string label) const;
    View accessibilityHidden(bool hidden = true) const;
    View accessibilityAddTraits(AccessibilityTrait trait) const;
    View accessibilityValue(std::string value) const;
    View accessibilityHint(std::string hint) const;
    // Assistive technologies see `representation` in place of this view, which is still what is
    // drawn and what takes pointer events.
    View accessibilityRepresentation(View representation) const;
    // An action of its own, offered under `name` beside the element's default one.
    View accessibilityAction(std::string name, std::function<void()> action) const;
    // What the escape gesture of assistive technologies does inside this view (closing it).
    View accessibilityEscapeAction(std::function<void()> action) const;
    View accessibilitySortPriority(double priority) const;

    // Identity and environment.
    View id(std::string id) const;
    View id(long long id) const { return this->id(std::to_string(id)); }
    template <class K>
    View environment(typename K::Value value) const;
    View transformEnvironment(std::function<EnvironmentValues(const EnvironmentValues&)> change) const;
    View tag(std::string tag) const;
    View tag(long long tag) const { return this->tag(std::to_string(tag)); }

    // Animation.
    template <std::equality_comparable T>
    View animation(std::optional<Animation> animation, const T& value) const;
    View transition(Transition transition) const;

    // Presentation.
    View sheet(Binding<bool> isPresented, std::function<View()> content) const;
    template <class T>
    View sheet(Binding<std::optional<T>> item, std::type_identity_t<std::function<std::string(const T&)>> idOf,
               std::type_identity_t<std::function<View(const T&)>> content) const;
    View popover(Binding<bool> isPresented, std::function<View()> content) const;
    View alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
               std::string message = {}) const;
    // An alert that asks for a line of text: the field under the message, holding the keyboard focus
    // while the alert is up, then the buttons. Return presses the first button without the cancel
    // role; Escape presses the cancel button (or only closes the alert when there is none).
    View alert(std::string title, Binding<bool> isPresented, AlertTextField field, std::vector<AlertButton> buttons,
               std::string message = {}) const;
    // Applied to a sheet's content. A sheet with detents rests on the bottom edge at the selected
    // detent (else the first); with more than one, dragging its top edge moves it between them.
    View presentationDetents(std::vector<PresentationDetent> detents) const;
    View presentationDetents(std::vector<PresentationDetent> detents, Binding<PresentationDetent> selection) const;
    // The grabber at the top centre; automatic shows it when there is more than one detent.
    View presentationDragIndicator(Visibility visibility) const;
    // Replaces the sheet's own background and outline; clear shows what is behind the sheet.
    View presentationBackground(ShapeStyle style) const;
    View presentationCornerRadius(std::optional<double> radius) const;

    // Drag and drop.
    View gesture(DragGesture gesture) const;
    // A drag that takes the press before every gesture and button inside this view. While
    // `isEnabled` is false it takes nothing (the views inside work as usual).
    View highPriorityGesture(DragGesture gesture, bool isEnabled = true) const;
    // A drag that follows the pointer beside the gestures and buttons inside this view; once it
    // has moved past its minimum distance a button pressed inside is released without acting.
    View simultaneousGesture(DragGesture gesture, bool isEnabled = true) const;
    // Dragging this view carries the items `provide` makes to a drop destination in the window.
    View onDrag(std::function<std::vector<DropItem>()> provide) const;
    View draggable(std::string text) const;
    // Takes drops that carry an item of one of `types`; `perform` gets those items and the drop
    // location in this view's coordinates and answers whether it took them. `isTargeted` is true
    // while an acceptable drag hovers over the view.
    View onDrop(std::vector<DropContentType> types, std::optional<Binding<bool>> isTargeted,
                std::function<bool(const std::vector<DropItem>& items, Point location)> perform) const;

    // Desktop.
    // A secondary click (the right button) opens a menu of `items` (buttons and dividers) there;
    // the Menu key or Shift-F10 opens it below the view while the view, or one inside or around
    // it, has focus. The arrows move through the items, Return chooses, Escape closes.
    View contextMenu(std::vector<View> items) const;
    // The same menu with its items made by `makeItems` only while the menu is shown, so a view
    // drawn often and opened rarely pays nothing for a long menu.
    View contextMenu(std::function<std::vector<View>()> makeItems) const;
    // A dialog of choices over the window; any choice closes it, and a Cancel choice is added
    // when none has the cancel role.
    View confirmationDialog(std::string title, Binding<bool> isPresented, std::vector<AlertButton> actions,
                            std::string message = {}, Visibility titleVisibility = Visibility::automatic) const;
    // A bar of `items` above this view (see Toolbar.hpp).
    View toolbar(std::vector<ToolbarItem> items) const;
    // Pressing `shortcut` anywhere in the window performs this view's action (a button's).
    View keyboardShortcut(KeyboardShortcut shortcut) const;

    // Navigation (see Navigation.hpp).
    // The title the enclosing navigation stack shows in its bar while the screen holding this view
    // is on top; nothing outside a stack.
    View navigationTitle(std::string title) const;
    // Makes the screens for the path entries of the enclosing navigation stack, when the stack
    // was not given a destination of its own.
    View navigationDestination(std::function<View(const std::string&)> destination) const;
    // While `item` holds a value, the enclosing navigation stack shows the screen `content` makes
    // of it pushed over its other screens; the back control sets `item` to none. A value with
    // another id is another screen (its state starts afresh).
    template <class T>
    View navigationDestination(Binding<std::optional<T>> item,
                               std::type_identity_t<std::function<std::string(const T&)>> idOf,
                               std::type_identity_t<std::function<View(const T&)>> content) const;

    // Scroll views.
    View onScrollGeometryChange(std::function<void(const ScrollGeometry&)> action) const;

    // Coordinate spaces and preferences. A geometry reader inside this view measures frames in the
    // space `name` from this view's top-leading corner.
    View coordinateSpace(std::string name) const;
    // Publishes `value` under the preference key K to the readers around this view. A key is a type
    // with `using Value = …;`, `static Value defaultValue()` and `static void reduce(Value&, Value next)`.
    template <class K>
    View preference(typename K::Value value) const;
    // Calls `action` with the merge of every value published under K inside this view, in the order
    // the views are declared, after a layout in which it changed.
    template <class K>
    View onPreferenceChange(std::type_identity_t<std::function<void(const typename K::Value&)>> action) const;

private:
    struct ChangeWatcher {
        std::shared_ptr<const void> value;
        std::function<bool(const void*, const void*)> equal;
        std::function<void(const void*, const void*)> fire;
    };
    View withChangeWatcher(ChangeWatcher watcher, bool initial, bool animationOnly,
                           std::optional<Animation> animation) const;
    View withTask(std::shared_ptr<const void> id, std::function<bool(const void*, const void*)> equal,
                  std::function<void(std::stop_token)> work) const;
    View withButtonStyle(std::function<View(View label, bool isPressed, bool isEnabled)> style) const;
    View withItemSheet(std::function<std::optional<std::string>()> currentId, std::function<void()> dismiss,
                       std::function<View()> content) const;
    View withItemDestination(std::function<std::optional<std::string>()> currentId, std::function<void()> dismiss,
                             std::function<View()> content) const;
    // `equal` compares two values of the key, when its type has equality; a publisher rebuilt with an
    // equal value leaves the readers around it alone.
    View withPreference(const void* key, std::shared_ptr<const void> value,
                        bool (*equal)(const void*, const void*)) const;
    View withPreferenceReader(detail::PreferenceReading reading) const;

protected:
    std::shared_ptr<const detail::Primitive> m_primitive;
};

// What a composite view's body can reach: its state, the environment, the host's queue and clock.
class ViewContext {
public:
    explicit ViewContext(detail::Node& node) : m_node(node) {}

    // Storage that lives as long as this view's identity; `initial` is used when it is created.
    template <class T>
    Binding<T> state(std::string_view name, T initial = T{});
    // The same, for a first value that costs something to find (a file, the keychain): `makeInitial`
    // runs only when the storage is created, not at every evaluation of the body.
    template <class T, std::invocable F>
    Binding<T> lazyState(std::string_view name, F makeInitial);
    // `value` in a box that lives as long as this view's identity and that each evaluation fills
    // anew, without evaluating the view again. A child that compares by what it shows keeps one box
    // across evaluations, and reaches through it what the latest evaluation handed in (its owner's
    // callbacks, say).
    template <class T>
    std::shared_ptr<const T> latest(std::string_view name, T value);

    const EnvironmentValues& environment() const;
    template <class K>
    typename K::Value env() const
    {
        return environment().get<K>();
    }

    // Runs `action` on the main thread at the next turn of the host's loop (safe from any thread).
    void post(std::function<void()> action) const;
    // A handle to the same queue that a task may keep and call from its worker thread.
    std::function<void(std::function<void()>)> poster() const;
    // Runs `action` on the main thread once the frame clock has advanced by `seconds`.
    void schedule(double seconds, std::function<void()> action) const;
    // A handle to `schedule` that a callback may keep and call later, on the main thread.
    std::function<void(double, std::function<void()>)> scheduler() const;
    double now() const;
    // The wall-clock date of the frame being built.
    tarvik::Date frameDate() const;

private:
    detail::StateSlotData& stateSlot(std::string_view name) const;

    detail::Node& m_node;
};

// The configuration a button style builds its body from.
struct ButtonConfiguration {
    View label;
    bool isPressed = false;
    bool isEnabled = true;
};

// ---- templates ----

namespace detail {
template <class T>
struct CompositeHolder final : CompositeOps {
    explicit CompositeHolder(T composite) : value(std::move(composite)) {}
    View evaluate(ViewContext& context) const override
    {
        if constexpr (requires { value.body(context); })
            return value.body(context);
        else
            return value.body();
    }
    bool equals(const CompositeOps& other) const override
    {
        if constexpr (std::equality_comparable<T>) {
            auto* same = dynamic_cast<const CompositeHolder<T>*>(&other);
            return same && same->value == value;
        } else {
            (void)other;
            return false;
        }
    }
    const std::type_info& type() const override { return typeid(T); }
    T value;
};

// The identity of a preference key type.
template <class K>
const void* preferenceKeyId()
{
    static const char id = 0;
    return &id;
}

template <class T>
struct StateBox {
    T value;
};

// Compares two values of type T held behind untyped pointers.
template <class T>
bool equalValues(const void* left, const void* right)
{
    return *static_cast<const T*>(left) == *static_cast<const T*>(right);
}

} // namespace detail

template <CompositeView T>
View::View(T composite)
    : m_primitive(detail::makeComposite(std::make_shared<detail::CompositeHolder<T>>(std::move(composite))))
{}

template <class T>
Binding<T> ViewContext::state(std::string_view name, T initial)
{
    return lazyState<T>(name, [&initial] { return std::move(initial); });
}

template <class T, std::invocable F>
Binding<T> ViewContext::lazyState(std::string_view name, F makeInitial)
{
    detail::StateSlotData& slot = stateSlot(name);
    if (!slot.box)
        slot.box = std::make_shared<detail::StateBox<T>>(detail::StateBox<T>{T(makeInitial())});
    auto box = std::static_pointer_cast<detail::StateBox<T>>(slot.box);
    std::weak_ptr<detail::Observer> owner = slot.owner;
    return Binding<T>([box] { return box->value; },
                      [box, owner](T newValue) {
                          if constexpr (std::equality_comparable<T>) {
                              if (detail::sameValue(newValue, box->value))
                                  return;
                          }
                          box->value = std::move(newValue);
                          if (auto observer = owner.lock())
                              observer->invalidate();
                      });
}

template <class T>
std::shared_ptr<const T> ViewContext::latest(std::string_view name, T value)
{
    bool made = false;
    const auto box = lazyState<std::shared_ptr<T>>(name, [&] {
                         made = true;
                         return std::make_shared<T>(std::move(value));
                     }).get();
    if (!made)
        *box = std::move(value);
    return box;
}

template <class K>
View View::environment(typename K::Value value) const
{
    return transformEnvironment([value](const EnvironmentValues& env) { return env.with<K>(value); });
}

template <std::equality_comparable T>
View View::onChange(const T& value, std::type_identity_t<std::function<void(const T&, const T&)>> action,
                    bool initial) const
{
    ChangeWatcher watcher;
    watcher.value = std::make_shared<const T>(value);
    watcher.equal = &detail::equalValues<T>;
    watcher.fire = [action](const void* old, const void* now) {
        action(*static_cast<const T*>(old), *static_cast<const T*>(now));
    };
    return withChangeWatcher(std::move(watcher), initial, false, std::nullopt);
}

template <std::equality_comparable T>
View View::animation(std::optional<Animation> animation, const T& value) const
{
    ChangeWatcher watcher;
    watcher.value = std::make_shared<const T>(value);
    watcher.equal = &detail::equalValues<T>;
    return withChangeWatcher(std::move(watcher), false, true, std::move(animation));
}

template <std::equality_comparable T>
View View::task(const T& id, std::function<void(std::stop_token)> work) const
{
    return withTask(std::make_shared<const T>(id), &detail::equalValues<T>, std::move(work));
}

template <class K>
View View::preference(typename K::Value value) const
{
    using Value = typename K::Value;
    bool (*equal)(const void*, const void*) = nullptr;
    if constexpr (std::equality_comparable<Value>)
        equal = &detail::equalValues<Value>;
    return withPreference(detail::preferenceKeyId<K>(), std::make_shared<const Value>(std::move(value)), equal);
}

template <class K>
View View::onPreferenceChange(std::type_identity_t<std::function<void(const typename K::Value&)>> action) const
{
    using Value = typename K::Value;
    detail::PreferenceReading reading;
    reading.key = detail::preferenceKeyId<K>();
    reading.merge = [](const std::vector<const void*>& values) -> std::shared_ptr<const void> {
        Value merged = K::defaultValue();
        for (const void* value : values)
            K::reduce(merged, *static_cast<const Value*>(value));
        return std::make_shared<const Value>(std::move(merged));
    };
    reading.equal = &detail::equalValues<Value>;
    reading.fire = [action](const void* value) { action(*static_cast<const Value*>(value)); };
    return withPreferenceReader(std::move(reading));
}

template <std::equality_comparable T>
View View::focused(Binding<std::optional<T>> focus, T value) const
{
    // Losing focus clears the shared value only while it still names this view, so focus moving
    // to a sibling is not undone by this view's loss.
    return focused(Binding<bool>([focus, value] { return focus.get() == value; },
                                 [focus, value](bool isFocused) {
                                     if (isFocused)
                                         focus.set(value);
                                     else if (focus.get() == value)
                                         focus.set(std::nullopt);
                                 }));
}

template <class S>
View View::buttonStyle(S style) const
{
    return withButtonStyle([style](View label, bool isPressed, bool isEnabled) -> View {
        return style.makeBody(ButtonConfiguration{std::move(label), isPressed, isEnabled});
    });
}

namespace detail {
// What a view shown for an optional item is made of: the item's id (none while it holds no
// value), letting the item go, and the view made of its value.
struct ItemPresentation {
    std::function<std::optional<std::string>()> currentId;
    std::function<void()> dismiss;
    std::function<View()> content;
};

template <class T>
ItemPresentation presentItem(Binding<std::optional<T>> item, std::function<std::string(const T&)> idOf,
                             std::function<View(const T&)> content)
{
    return {[item, idOf]() -> std::optional<std::string> {
                auto value = item.get();
                if (!value)
                    return std::nullopt;
                return idOf(*value);
            },
            [item] { item.set(std::nullopt); },
            [item, content]() -> View {
                auto value = item.get();
                return value ? content(*value) : View();
            }};
}
} // namespace detail

template <class T>
View View::sheet(Binding<std::optional<T>> item, std::type_identity_t<std::function<std::string(const T&)>> idOf,
                 std::type_identity_t<std::function<View(const T&)>> content) const
{
    auto presented = detail::presentItem<T>(std::move(item), std::move(idOf), std::move(content));
    return withItemSheet(std::move(presented.currentId), std::move(presented.dismiss), std::move(presented.content));
}

template <class T>
View View::navigationDestination(Binding<std::optional<T>> item,
                                 std::type_identity_t<std::function<std::string(const T&)>> idOf,
                                 std::type_identity_t<std::function<View(const T&)>> content) const
{
    auto presented = detail::presentItem<T>(std::move(item), std::move(idOf), std::move(content));
    return withItemDestination(std::move(presented.currentId), std::move(presented.dismiss),
                               std::move(presented.content));
}

} // namespace tarvik::views
