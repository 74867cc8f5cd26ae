/*
 * Drives a view tree from test code without a window. Queries walk the node graph and give back
 * Element handles, while events go to the graph by point or as keys. An Element turns most of its
 * gestures into host calls at the centre of its node, and its accessibility actions into calls on
 * the node itself. Many host calls draw a frame before the event, so that it meets the current
 * layout, and one after it, so that the next query sees the result.
 */
#include "TarvikViews/TestHost.hpp"

#include "TarvikViews/AccessibilityActions.hpp"

#include "TarvikViews/Internal/Controls/DesktopEvents.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Internal/Input/DragAndDrop.hpp"

#include <stdexcept>
#include <thread>

namespace tarvik::views {

using detail::Node;

// Keeps a plain pointer to the host, which must outlive the element, and only a weak link to the
// observer, so holding an element does not keep the observer alive.
Element::Element(TestHost& host, std::shared_ptr<detail::NodeObserver> node) : m_host(&host), m_node(std::move(node))
{}

// Null in two cases: the observer has been destroyed, or it remains but no longer points to a
// node. Callers look the node up anew each time rather than keep the pointer, since a frame may
// rebuild the tree.
Node* Element::node() const
{
    auto observer = m_node.lock();
    return observer ? observer->node : nullptr;
}

bool Element::exists() const
{
    return node() != nullptr;
}

// The rectangle as last laid out; no frame is drawn first.
Rect Element::frame() const
{
    Node* current = node();
    if (!current)
        throw std::runtime_error("the element is gone");
    return current->frame;
}

// Gives nullopt both for a node without text and for one that is gone, so use `exists` to tell
// them apart.
std::optional<std::string> Element::text() const
{
    Node* current = node();
    return current ? current->desc->text(*current) : std::nullopt;
}

bool Element::isEnabled() const
{
    Node* current = node();
    return current && current->isEnabled();
}

AccessibilityDescription Element::accessibility() const
{
    Node* current = node();
    if (!current)
        throw std::runtime_error("the element is gone");
    return detail::describeAccessibility(*current);
}

std::optional<Element> accessibilityContainer(TestHost& host, const Element& element)
{
    Node* current = element.node();
    if (!current)
        throw std::runtime_error("the element is gone");
    // Starts from the accessibility element that stands for the node, which need not be the node
    // itself.
    Node* container = detail::accessibilityContainerOf(detail::accessibilityElementOf(*current));
    if (!container)
        return std::nullopt;
    return Element(host, container->observer);
}

std::function<void(AccessibilityAdjustment)> accessibilityAdjustment(const Element& element)
{
    detail::Node* current = element.node();
    if (!current)
        throw std::runtime_error("the element is gone");
    return detail::accessibilityAdjustmentOf(*current);
}

Element& Element::activate()
{
    Node* current = node();
    // The node that acts may differ from the one queried. A missing node and a missing action end
    // in the same exception.
    Node* target = current ? detail::accessibilityActionTarget(*current) : nullptr;
    if (!target)
        throw std::runtime_error("the element has no action");
    current->graph.activate(*target);
    m_host->frame();
    return *this;
}

Element& Element::performAccessibilityAction(const std::string& name)
{
    Node* current = node();
    if (!current || !detail::performAccessibilityAction(detail::accessibilityElementOf(*current), name))
        throw std::runtime_error("the element has no action " + name);
    m_host->frame();
    return *this;
}

Element& Element::accessibilityEscape()
{
    Node* current = node();
    if (!current || !detail::performAccessibilityEscape(*current))
        throw std::runtime_error("nothing around the element escapes");
    m_host->frame();
    return *this;
}

Element& Element::tap()
{
    // Aims at the middle: a frame from x 10 to x 50 is tapped at x 30. The event is sent by point,
    // not to this node, so a view lying on top there can receive it instead. `frame` throws when
    // the node is gone.
    Rect bounds = frame();
    m_host->tap({bounds.midX(), bounds.midY()});
    return *this;
}

Element& Element::doubleTap()
{
    Rect bounds = frame();
    m_host->doubleTap({bounds.midX(), bounds.midY()});
    return *this;
}

Element& Element::hover()
{
    Rect bounds = frame();
    m_host->hover({bounds.midX(), bounds.midY()});
    return *this;
}

Element& Element::type(const std::string& text)
{
    Node* current = node();
    // Focus is set directly, without a tap, and only when it is elsewhere. The frame lets the
    // change take effect before the first key arrives.
    if (current && m_host->focused() != current) {
        current->graph.setFocus(current);
        m_host->frame();
    }
    m_host->type(text);
    return *this;
}

Element& Element::scroll(double dx, double dy)
{
    Rect bounds = frame();
    m_host->scroll({bounds.midX(), bounds.midY()}, dx, dy);
    return *this;
}

Element& Element::press(Key key, KeyModifiers modifiers)
{
    // Unlike `type`, this does not move the focus to the element first.
    m_host->press(key, modifiers);
    return *this;
}

TestHost::TestHost(View root, Size size, EnvironmentValues environment)
    : ImageHost(std::move(root), size, 1, std::move(environment)),
      m_outsideDrag(std::make_shared<detail::DropTracker>())
{
    // Builds the tree at once, so that calls which draw no frame of their own beforehand, such as
    // `pointerDrag` or `focused`, have one to work on.
    frame();
}

void TestHost::frame()
{
    update();
}

namespace {
bool matches(Node& node, const Query& query)
{
    switch (query.by) {
    // The node's side may be nullopt, which equals no string, so a node without text does not
    // match even an empty query value.
    case Query::By::text: return node.desc->text(node) == query.value;
    case Query::By::textContaining: {
        auto text = node.desc->text(node);
        return text && text->find(query.value) != std::string::npos;
    }
    case Query::By::id: return node.desc->explicitId(node) == query.value;
    case Query::By::label: return node.desc->accessibilityLabel(node) == query.value;
    case Query::By::kind: return query.value == node.desc->kind();
    }
    return false;
}

// Labels are what assistive technologies see; everything else is what is drawn.
detail::QueryAudience audienceOf(const Query& query)
{
    return query.by == Query::By::label ? detail::QueryAudience::assistiveTechnology : detail::QueryAudience::screen;
}

// Visits a node before its descendants, and its children before what it presents. A child hidden
// from the audience is skipped with its whole subtree; presented nodes are not filtered. This
// order decides which match `findIfAny` returns: a parent comes before a matching child.
void forEachQueried(Node& node, detail::QueryAudience audience, const std::function<void(Node&)>& visit)
{
    visit(node);
    for (auto& child : node.children) {
        if (node.desc->showsChild(node, *child, audience))
            forEachQueried(*child, audience, visit);
    }
    for (auto& child : node.presented)
        forEachQueried(*child, audience, visit);
}
} // namespace

std::vector<Element> TestHost::findAll(const Query& query)
{
    // Brings the tree up to date, so that state changed by the test since the last frame is seen.
    frame();
    std::vector<Element> out;
    auto visit = [&](Node& node) {
        if (matches(node, query))
            out.emplace_back(*this, node.observer);
    };
    if (m_graph->root())
        forEachQueried(*m_graph->root(), audienceOf(query), visit);
    return out;
}

std::vector<Element> TestHost::accessibilityElements()
{
    frame();
    std::vector<Element> out;
    if (m_graph->root()) {
        for (Node* element : detail::accessibilityElements(*m_graph->root()))
            out.emplace_back(*this, element->observer);
    }
    return out;
}

std::optional<Element> TestHost::findIfAny(const Query& query)
{
    auto all = findAll(query);
    if (all.empty())
        return std::nullopt;
    return all.front();
}

Element TestHost::find(const Query& query)
{
    auto found = findIfAny(query);
    if (!found)
        throw std::runtime_error("no view matches \"" + query.value + "\"");
    return *found;
}

void TestHost::tap(Point point)
{
    // Press and release each end in a frame, so the pressed state is drawn before the release.
    pointerDown(point);
    pointerUp(point);
}

void TestHost::doubleTap(Point point)
{
    tap(point);
    tap(point);
}

void TestHost::pointerDown(Point point, KeyModifiers modifiers)
{
    frame();
    m_graph->pointerDown(point, modifiers);
    frame();
}

void TestHost::pointerDrag(Point point)
{
    // No frame comes first, unlike in `hover`: the move meets the tree as the last frame left it.
    m_graph->pointerMove(point);
    frame();
}

void TestHost::pointerUp(Point point)
{
    m_graph->pointerUp(point);
    frame();
}

void TestHost::drag(Point from, Point to)
{
    pointerDown(from);
    // The pointer jumps to the end in a single move, with no points in between.
    pointerDrag(to);
    pointerUp(to);
}

void TestHost::dragOver(Point point, const std::vector<DropItem>& items)
{
    frame();
    // The tracker is kept between calls, so `dragOver`, `drop` and `dragExit` act on the same
    // drag.
    m_outsideDrag->move(*m_graph, point, items);
    frame();
}

bool TestHost::drop(Point point, const std::vector<DropItem>& items)
{
    frame();
    bool taken = m_outsideDrag->drop(*m_graph, point, items);
    frame();
    return taken;
}

void TestHost::dragExit()
{
    m_outsideDrag->exit();
    frame();
}

void TestHost::secondaryClick(Point point)
{
    frame();
    detail::openContextMenu(*m_graph, point);
    frame();
}

void TestHost::hover(Point point)
{
    frame();
    m_graph->pointerMove(point);
    frame();
}

void TestHost::scroll(Point point, double dx, double dy)
{
    frame();
    m_graph->scroll(point, dx, dy);
    frame();
}

// Splits the text into key presses. An ASCII character ends the pending run and sends it, so "ab"
// makes two presses. Bytes from 0x80 up wait in `pending`, so the two bytes of "é" at the end of
// the text go out together in the last flush.
void TestHost::type(const std::string& text)
{
    frame();
    std::string pending;
    auto flush = [&] {
        // Nothing pending sends no key, so "\n\n" gives two Returns and no empty presses.
        if (pending.empty())
            return;
        m_graph->keyPress(KeyPress{Key::character, pending, {}});
        pending.clear();
        frame();
    };
    for (char character : text) {
        if (character == '\n') {
            // Text typed before the line break must be sent before Return.
            flush();
            press(Key::returnKey);
        } else {
            pending += character;
            // Send whole UTF-8 sequences at once.
            if ((static_cast<unsigned char>(character) & 0xC0) != 0x80 && static_cast<unsigned char>(character) < 0x80)
                flush();
        }
    }
    flush();
}

void TestHost::press(Key key, KeyModifiers modifiers)
{
    frame();
    m_graph->keyPress(KeyPress{key, {}, modifiers});
    frame();
}

void TestHost::press(const std::string& characters, KeyModifiers modifiers)
{
    frame();
    // The characters go out as one key press, not split up as `type` does.
    m_graph->keyPress(KeyPress{Key::character, characters, modifiers});
    frame();
}

void TestHost::compose(const std::string& preedit)
{
    // Composed and committed text reaches the graph directly, without a KeyPress.
    m_graph->setPreedit(preedit);
    frame();
}

void TestHost::commit(const std::string& text)
{
    m_graph->insertText(text);
    frame();
}

bool TestHost::isAnimating()
{
    return m_graph->isAnimating();
}

void TestHost::advance(double seconds)
{
    // Takes in pending changes before the clock moves, so that the step applies to the current
    // tree.
    frame();
    m_graph->advance(seconds);
    frame();
}

bool TestHost::waitForPosted(std::chrono::milliseconds timeout)
{
    bool got = m_graph->waitForPosted(timeout);
    // Drawn whether or not any work arrived in time.
    frame();
    return got;
}

std::optional<std::string> TestHost::tooltip()
{
    return m_graph->tooltip();
}

std::optional<std::string> TestHost::shownTooltip()
{
    return m_graph->shownTooltip();
}

PointerStyle TestHost::pointerStyle()
{
    return m_graph->pointerStyle();
}

Node* TestHost::focused()
{
    return m_graph->focused();
}

bool TestHost::writePng(const std::string& path, double scale)
{
    double saved = m_scale;
    // The base class's overload takes no scale, so the scale is passed through the member and then
    // put back, leaving later pictures at the host's own scale.
    m_scale = scale;
    bool ok = ImageHost::writePng(path);
    m_scale = saved;
    return ok;
}

} // namespace tarvik::views
