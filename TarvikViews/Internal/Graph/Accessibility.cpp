#include "TarvikViews/Internal/Graph/Modifiers.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"

#include <algorithm>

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

bool performAccessibilityAction(Node& element, const std::string& name)
{
    bool performed = false;
    forEachInElement(element, [&](Node& layer) {
        if (!performed)
            performed = layer.desc->performAccessibilityAction(layer, name);
    });
    return performed;
}

namespace {

// The innermost layer of the element `node` belongs to, so that a climb from it meets the element's
// own modifiers as well as the views around it.
template <class N>
N* innermostLayer(N& node)
{
    N* layer = &node;
    while (layer->children.size() == 1)
        layer = layer->children.front().get();
    return layer;
}

} // namespace

bool performAccessibilityEscape(Node& node)
{
    for (Node* around = innermostLayer(node); around; around = around->parent) {
        if (around->desc->performAccessibilityEscape(*around))
            return true;
    }
    return false;
}

bool offersAccessibilityEscape(const Node& node)
{
    for (const Node* around = innermostLayer(node); around; around = around->parent) {
        if (around->desc->offersAccessibilityEscape(*around))
            return true;
    }
    return false;
}

namespace {

bool isElementContent(Node& node)
{
    return node.desc->isTapTarget(node) || node.desc->text(node) || node.desc->accessibilityLabel(node);
}

// An element that acts (a button) speaks for the views inside it, so they are not elements of
// their own.
void collectElements(Node& node, std::vector<Node*>& into)
{
    if (!node.placed)
        return;
    if (isElementContent(node)) {
        Node& element = elementTop(node);
        if (std::find(into.begin(), into.end(), &element) == into.end())
            into.push_back(&element);
        if (accessibilityActionTarget(element))
            return;
    }
    for (auto& child : node.children) {
        if (node.desc->showsChild(node, *child, QueryAudience::assistiveTechnology))
            collectElements(*child, into);
    }
    for (auto& presented : node.presented)
        collectElements(*presented, into);
}

} // namespace

std::vector<Node*> accessibilityElements(Node& root)
{
    std::vector<Node*> elements;
    collectElements(root, elements);
    std::vector<std::pair<double, Node*>> ranked;
    ranked.reserve(elements.size());
    for (Node* element : elements)
        ranked.emplace_back(describeAccessibility(*element).sortPriority, element);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < ranked.size(); ++i)
        elements[i] = ranked[i].second;
    return elements;
}

std::function<void(AccessibilityAdjustment)> accessibilityAdjustmentOf(Node& node)
{
    std::function<void(AccessibilityAdjustment)> adjust;
    forEachInElement(node, [&](Node& layer) {
        const auto* attached = dynamic_cast<const AttachPrimitive*>(layer.desc.get());
        if (!adjust && attached && !attached->hidesAccessibility())
            adjust = attached->adjust;
    });
    return adjust;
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
