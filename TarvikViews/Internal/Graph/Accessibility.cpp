#include "TarvikViews/Internal/Graph/Modifiers.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"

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
template <class Visitor>
void forEachInElement(Node& node, Visitor visit)
{
    for (Node* layer = &elementTop(node);; layer = layer->children.front().get()) {
        visit(*layer);
        if (layer->children.size() != 1)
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
    forEachInElement(node, [&](Node& layer) {
        if (!description.label)
            description.label = layer.desc->accessibilityLabel(layer);
        layer.desc->describeAccessibility(layer, description);
    });
    return description;
}

AccessibilityActions accessibilityActionsOf(Node& node)
{
    AccessibilityActions actions;
    forEachInElement(node, [&](Node& layer) {
        const auto* attached = dynamic_cast<const AttachPrimitive*>(layer.desc.get());
        if (!attached || attached->hidesAccessibility())
            return;
        // Outer modifiers are met first; inserting in front keeps the order they were written in.
        if (attached->namedAction)
            actions.named.insert(actions.named.begin(), *attached->namedAction);
        if (!actions.adjust)
            actions.adjust = attached->adjust;
    });
    return actions;
}

Node* accessibilityActionTarget(Node& node)
{
    Node* target = nullptr;
    forEachInElement(node, [&](Node& layer) {
        if (!target && layer.desc->isTapTarget(layer))
            target = &layer;
    });
    return target;
}

} // namespace tarvik::views::detail
