#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>

namespace tarvik::views {

class Element;
class TestHost;

// The step an assistive technology asks of an adjustable element.
enum class AccessibilityAdjustment { increment, decrement };

// Makes `content` one element for assistive technologies; the views inside it are not read.
View accessibilityElementIgnoringChildren(View content);
// Makes `content` one element read as the views inside it: unless it has a label of its own, its
// label is theirs (labels, else shown texts) in reading order, joined by ", ", and their named
// actions are its own. The views inside it are not elements of their own.
View accessibilityElementCombiningChildren(View content);
// Makes `content` an element that holds the elements inside it, which stay separate elements
// (exported as a group with them as its children).
View accessibilityElementContainingChildren(View content);
// Lets assistive technologies step `content` up and down (exported as increase and decrease).
View accessibilityAdjustableAction(View content, std::function<void(AccessibilityAdjustment)> action);

// The element of `host` that holds `element` for assistive technologies (one that contains its
// children); none when the window holds it itself.
std::optional<Element> accessibilityContainer(TestHost& host, const Element& element);
// The step action of the element `element` belongs to; empty when it cannot be stepped.
std::function<void(AccessibilityAdjustment)> accessibilityAdjustment(const Element& element);

namespace detail {
class Node;
std::function<void(AccessibilityAdjustment)> accessibilityAdjustmentOf(Node& node);
} // namespace detail

} // namespace tarvik::views
