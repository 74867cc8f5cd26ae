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

const AttachPrimitive* shownAttachment(const Node& node)
{
    const auto* attached = dynamic_cast<const AttachPrimitive*>(node.desc.get());
    return attached && !attached->hidesAccessibility() ? attached : nullptr;
}

bool combinesChildren(const Node& node)
{
    const AttachPrimitive* attached = shownAttachment(node);
    return attached && attached->combinesAccessibilityChildren;
}

bool containsChildren(const Node& node)
{
    const AttachPrimitive* attached = shownAttachment(node);
    return attached && attached->containsAccessibilityChildren;
}

// Visits the nodes inside `node` that assistive technologies may read, in reading order.
template <class Visitor>
void forEachReadChild(Node& node, Visitor visit)
{
    for (auto& child : node.children) {
        if (node.desc->showsChild(node, *child, QueryAudience::assistiveTechnology))
            visit(*child);
    }
}

Node* firstCombining(Node& node)
{
    if (combinesChildren(node))
        return &node;
    Node* found = nullptr;
    forEachReadChild(node, [&](Node& child) {
        if (!found)
            found = firstCombining(child);
    });
    return found;
}

// The views an element is read as: its own layers when it combines them, else, for an element
// that acts (a button), the first combining view inside it.
Node* combiningLayer(Node& node)
{
    Node* found = nullptr;
    forEachInElement(node, [&](Node& layer) {
        if (!found && combinesChildren(layer))
            found = &layer;
    });
    if (found || !accessibilityActionTarget(node))
        return found;
    return firstCombining(elementTop(node));
}

// The labels, else the shown texts, of the views inside `node`, in reading order.
void collectReadTexts(Node& node, std::vector<std::string>& into)
{
    forEachReadChild(node, [&](Node& child) {
        if (auto label = child.desc->accessibilityLabel(child)) {
            if (!label->empty())
                into.push_back(std::move(*label));
            return;
        }
        if (auto shown = child.desc->text(child); shown && !shown->empty())
            into.push_back(std::move(*shown));
        collectReadTexts(child, into);
    });
}

// The single views `combined` wraps, itself first: they are what it is read as before the views
// side by side inside them.
std::vector<Node*> combinedLayers(Node& combined)
{
    std::vector<Node*> layers{&combined};
    while (layers.back()->children.size() == 1)
        layers.push_back(layers.back()->children.front().get());
    return layers;
}

// What `combined` is read as: the label or text of one of its layers, else those of the views
// inside them joined by ", ".
std::string combinedLabel(Node& combined)
{
    const std::vector<Node*> layers = combinedLayers(combined);
    for (Node* layer : layers) {
        if (auto label = layer->desc->accessibilityLabel(*layer))
            return *label;
        if (auto shown = layer->desc->text(*layer))
            return *shown;
    }
    std::vector<std::string> texts;
    collectReadTexts(*layers.back(), texts);
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

// Visits the named actions declared inside `node`, in reading order.
template <class Visitor>
void forEachNamedActionInside(Node& node, Visitor visit)
{
    forEachReadChild(node, [&](Node& child) {
        if (const AttachPrimitive* attached = shownAttachment(child); attached && attached->actionName)
            visit(child, *attached->actionName);
        forEachNamedActionInside(child, visit);
    });
}

// The named actions of the views `combined` is read as that are not layers of `element` (whose
// own actions are met on the way down it).
template <class Visitor>
void forEachCombinedAction(Node& element, Node& combined, Visitor visit)
{
    std::vector<Node*> own;
    forEachInElement(element, [&](Node& layer) { own.push_back(&layer); });
    const std::vector<Node*> layers = combinedLayers(combined);
    for (Node* layer : layers) {
        const AttachPrimitive* attached = shownAttachment(*layer);
        if (attached && attached->actionName && std::find(own.begin(), own.end(), layer) == own.end())
            visit(*layer, *attached->actionName);
    }
    forEachNamedActionInside(*layers.back(), visit);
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
    if (Node* combined = combiningLayer(node)) {
        if (!description.label)
            description.label = combinedLabel(*combined);
        forEachCombinedAction(node, *combined,
                              [&](Node&, const std::string& name) { description.actions.push_back(name); });
    }
    return description;
}

bool performAccessibilityAction(Node& element, const std::string& name)
{
    // An action may bring the views up to date at once (a dialog's own event loop draws frames)
    // and free the very nodes it belongs to: the nodes that may take it are listed first, and
    // nothing of the element is read once one has.
    std::vector<Node*> takers;
    forEachInElement(element, [&](Node& layer) { takers.push_back(&layer); });
    if (Node* combined = combiningLayer(element)) {
        forEachCombinedAction(element, *combined, [&](Node& inside, const std::string& declared) {
            if (declared == name)
                takers.push_back(&inside);
        });
    }
    return std::ranges::any_of(takers,
                               [&](Node* taker) { return taker->desc->performAccessibilityAction(*taker, name); });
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

// A view given a value (a progress bar's percentage) has something to read even when it shows no
// text and takes no tap.
bool hasAccessibilityValue(const Node& node)
{
    const AttachPrimitive* attached = shownAttachment(node);
    return attached && attached->value && !attached->value->empty();
}

bool isElementContent(Node& node)
{
    return node.desc->isTapTarget(node) || node.desc->text(node) || node.desc->accessibilityLabel(node) ||
           hasAccessibilityValue(node);
}

// An element that acts (a button) or combines the views inside it speaks for them, so they are
// not elements of their own; a container is an element and so are the ones inside it.
void collectElements(Node& node, std::vector<Node*>& into)
{
    if (!node.placed)
        return;
    if (combinesChildren(node) || containsChildren(node)) {
        Node& element = elementTop(node);
        if (std::find(into.begin(), into.end(), &element) == into.end())
            into.push_back(&element);
        if (combinesChildren(node))
            return;
    }
    if (isElementContent(node)) {
        Node& element = elementTop(node);
        if (std::find(into.begin(), into.end(), &element) == into.end())
            into.push_back(&element);
        // A view that acts speaks for what is inside it, unless it is marked as containing its
        // elements: a page that also takes a tap still lets each of its elements be read.
        if (accessibilityActionTarget(element) && !isAccessibilityContainer(element))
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

Node* accessibilityContainerOf(Node& element)
{
    for (Node* around = elementTop(element).parent; around; around = around->parent) {
        if (containsChildren(*around))
            return &elementTop(*around);
    }
    return nullptr;
}

bool isAccessibilityContainer(Node& element)
{
    bool contains = false;
    forEachInElement(element, [&](Node& layer) { contains = contains || containsChildren(layer); });
    return contains;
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
