#pragma once

#include "TarvikViews/AccessibilityActions.hpp"

#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Shape.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the modifiers share across their files: the one-child wrapper they are built on, and the
// primitive that attaches handlers and attributes, which layout modifiers use as well.

namespace tarvik::views::detail {

class Painter;

// A modifier with one content child.
struct Wrapper : Primitive {
    View content;
    std::vector<ChildSpec> children(Node&) const override { return {ChildSpec{kindKey(content), content}}; }
    Node* child(Node& node) const { return node.children.empty() ? nullptr : node.children.front().get(); }
};

View wrap(const View& content, std::shared_ptr<Wrapper> wrapper);

// Handlers and attributes attached to the content; layout passes through.
struct AttachPrimitive final : Wrapper {
    std::function<void()> onTap;
    int taps = 1;
    std::function<void(bool)> onHover;
    std::optional<Key> key;
    std::function<KeyPressResult()> onKey;
    std::function<KeyPressResult(const KeyPress&)> onAnyKey;
    std::optional<std::string> tooltipText;
    std::optional<Binding<bool>> focusBinding;
    bool focusable = false;
    std::function<void()> onAppear;
    std::function<void()> onDisappear;
    std::function<void(Size)> onSize;
    std::optional<PointerStyle> pointer;
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> hint;
    std::optional<bool> hiddenFromAccessibility;
    std::optional<AccessibilityTrait> trait;
    std::optional<std::string> actionName;
    std::function<void()> namedAction;
    std::function<void()> escapeAction;
    std::optional<double> sortPriority;
    bool ignoresAccessibilityChildren = false;
    // One element read as the views inside it, which are not elements of their own.
    bool combinesAccessibilityChildren = false;
    // An element that holds the elements inside it, which stay separate.
    bool containsAccessibilityChildren = false;
    std::function<void(AccessibilityAdjustment)> adjust;
    std::optional<Shape> contentShape;
    std::optional<bool> hitTesting;
    std::optional<double> priority;
    std::optional<double> z;
    std::optional<HorizontalAlignment> hGuide;
    std::optional<VerticalAlignment> vGuide;
    std::function<double(ViewDimensions)> guideValue;
    std::optional<std::string> tagValue;
    std::optional<Transition> transition;

    const char* kind() const override { return transition ? "Transition" : "Attach"; }
    // Handlers, tags and accessibility leave layout alone, so a spacer stays a spacer under them.
    bool isSpacer() const override { return content.primitive() && content.primitive()->isSpacer(); }
    std::optional<double> spacerMinLength() const override
    {
        return content.primitive() ? content.primitive()->spacerMinLength() : std::nullopt;
    }
    double layoutPriority(const Node& node) const override;
    double zIndex(const Node& node) const override;
    std::optional<double> horizontalGuide(Node& node, HorizontalAlignment guide, Size size) const override;
    std::optional<double> verticalGuide(Node& node, VerticalAlignment guide, Size size) const override;
    bool allowsHitTesting(const Node&) const override { return hitTesting.value_or(true); }
    std::optional<bool> contains(const Node& node, Point point) const override;
    bool isTapTarget(const Node&) const override { return onTap != nullptr; }
    int tapCount(const Node&) const override { return taps; }
    void activate(Node&) const override;
    bool hoverChanged(Node&, bool inside) const override;
    std::optional<std::string> tooltip(const Node&) const override { return tooltipText; }
    std::optional<PointerStyle> pointerStyle(const Node&, Point) const override { return pointer; }
    KeyPressResult keyPress(Node&, const KeyPress& press) const override;
    bool acceptsFocus(const Node&) const override { return focusable; }
    void focusChanged(Node&, bool focused) const override;
    void draw(Node& node, Painter& painter) const override;
    // A view that binds its focus to state draws its own focused look.
    bool bindsFocus(const Node& node) const;
    static void drawFocusRing(Painter& painter, Rect frame);
    bool hidesAccessibility() const { return hiddenFromAccessibility.value_or(false); }
    std::optional<std::string> accessibilityLabel(const Node&) const override;
    void describeAccessibility(const Node&, AccessibilityDescription& description) const override;
    bool showsChild(const Node&, const Node&, QueryAudience audience) const override;
    bool performAccessibilityAction(Node&, const std::string& name) const override;
    bool performAccessibilityEscape(Node&) const override;
    bool offersAccessibilityEscape(const Node&) const override { return escapeAction != nullptr; }
    void didUpdate(Node& node, const Primitive*) const override;
    void didAppear(Node&) const override;
    void willDisappear(Node&) const override;
    void place(Node& node, Rect frame) const override;
    // The content, faded, scaled and moved while a transition inserts or removes it.
    void drawContent(Node& node, Painter& painter) const;
};

template <class Configure>
View attach(const View& content, Configure configure)
{
    auto primitive = std::make_shared<AttachPrimitive>();
    configure(*primitive);
    return wrap(content, primitive);
}

} // namespace tarvik::views::detail
