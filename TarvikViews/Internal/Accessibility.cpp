#include "TarvikViews/Internal/Primitives.hpp"

namespace tarvik::views::detail {

namespace {

// The outermost of the single-child modifiers wrapped around `node`: an element starts there.
Node& elementTop(Node& node)
{
    Node* top = &node;
    while (top->parent && top->parent->children.size() == 1 && top->parent->children.front().get() == top)
        top = top->parent;
    return *top;
}

// Visits the nodes of the element `node` belongs to, outermost first.
template <class F>
void forEachInElement(Node& node, F visit)
{
    for (Node* n = &elementTop(node);; n = n->children.front().get()) {
        visit(*n);
        if (n->children.size() != 1)
            return;
    }
}

} // namespace

Node& accessibilityElementOf(Node& node)
{
    return elementTop(node);
}

AccessibilityDescription describeAccessibility(Node& node)
{
    AccessibilityDescription description;
    forEachInElement(node, [&](Node& n) {
        if (!description.label)
            description.label = n.desc->accessibilityLabel(n);
        n.desc->describeAccessibility(n, description);
    });
    return description;
}

Node* accessibilityActionTarget(Node& node)
{
    Node* target = nullptr;
    forEachInElement(node, [&](Node& n) {
        if (!target && n.desc->isTapTarget(n))
            target = &n;
    });
    return target;
}

} // namespace tarvik::views::detail
