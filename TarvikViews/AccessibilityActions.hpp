#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tarvik::views {

class Element;

// The step an assistive technology asks of an adjustable element.
enum class AccessibilityAdjustment { increment, decrement };

// An action an assistive technology offers by name beside the element's own.
struct AccessibilityNamedAction {
    std::string name;
    std::function<void()> action;
};

// What an element offers assistive technologies beyond its own action.
struct AccessibilityActions {
    // In the order the modifiers were written.
    std::vector<AccessibilityNamedAction> named;
    // Set when the element can be stepped up and down.
    std::function<void(AccessibilityAdjustment)> adjust;
};

// Makes `content` one element for assistive technologies; the views inside it are not read.
View accessibilityElementIgnoringChildren(View content);
View accessibilityAction(View content, std::string name, std::function<void()> action);
View accessibilityAdjustableAction(View content, std::function<void(AccessibilityAdjustment)> action);

// The actions of the element `element` belongs to, as assistive technologies see them.
AccessibilityActions accessibilityActions(const Element& element);

namespace detail {
class Node;
AccessibilityActions accessibilityActionsOf(Node& node);
} // namespace detail

} // namespace tarvik::views
