#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

namespace tarvik::views {

class Element;

// The step an assistive technology asks of an adjustable element.
enum class AccessibilityAdjustment { increment, decrement };

// Makes `content` one element for assistive technologies; the views inside it are not read.
View accessibilityElementIgnoringChildren(View content);
// Lets assistive technologies step `content` up and down (exported as increase and decrease).
View accessibilityAdjustableAction(View content, std::function<void(AccessibilityAdjustment)> action);

// The step action of the element `element` belongs to; empty when it cannot be stepped.
std::function<void(AccessibilityAdjustment)> accessibilityAdjustment(const Element& element);

namespace detail {
class Node;
std::function<void(AccessibilityAdjustment)> accessibilityAdjustmentOf(Node& node);
} // namespace detail

} // namespace tarvik::views
