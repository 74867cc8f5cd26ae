/*
 * Routes pointer, wheel, key and text input to the nodes of a graph. A hit test finds the node
 * under a point, `chainFrom` turns it into a path to the root, and the handlers walk that path
 * outward until a node takes the input. A press leaves its takers in `m_simultaneous`, `m_pressed`
 * or `m_dragging`, and later moves and the release act on those. Between events nodes are held
 * through weak observers, so both the observer and its `node` are checked before use.
 */
#include "TarvikViews/Internal/Controls/DesktopEvents.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/PresentationFrames.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

// Pointer, key and focus events: the graph finds the nodes they concern and hands them on.

namespace tarvik::views::detail {

namespace {
// A node given input keeps what it shows in its own state (pressed, hovered, caret, offset), which
// the graph cannot see change: it draws again.
Node& handledInput(Node& node)
{
    // Set before the handler is called, so a node that then declines the input is drawn again too.
    node.needsRedraw = true;
    return node;
}
} // namespace

// Lists the node first and the root last. A null node gives an empty chain, so callers loop over a
// missed hit test without checking for it.
std::vector<Node*> Graph::chainFrom(Node* node) const
{
    std::vector<Node*> chain;
    for (Node* link = node; link; link = link->parent)
        chain.push_back(link);
    return chain;
}

// Searches depth first for the topmost node at `point`, which is in the same coordinates as
// `node.frame`. Null means that neither the node nor anything inside it was hit, and the caller
// goes on to what lies behind.
Node* Graph::deepestAt(Node& node, Point point, HitPurpose purpose)
{
    if (!node.placed || !node.desc->allowsHitTesting(node))
        return nullptr;
    // An empty answer leaves the decision to the frame; true or false overrides it.
    std::optional<bool> custom = node.desc->contains(node, point);
    bool inside = custom ? *custom : node.frame.contains(point);
    if (node.desc->clipsHitTesting(node) && !inside)
        return nullptr;
    // Children are tested in the coordinates of the content, which may differ from the node's own.
    // Without a matching content point the whole subtree is missed.
    std::optional<Point> inContent = node.desc->contentPoint(node, point);
    if (!inContent)
        return nullptr;
    // Walked from the back, because what is drawn last lies on top and has to be hit first.
    auto order = drawingOrder(node);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (Node* hit = deepestAt(**it, *inContent, purpose))
            return hit;
    }
    // Comes after the children, so a child reaching outside the custom shape can still be hit when
    // the node does not clip.
    if (custom)
        return *custom ? &node : nullptr;
    // Only a node without children is hit by its frame alone. A container is transparent between
    // its children: a press in the gap of a row falls through to what is behind the row.
    if (node.children.empty() && inside)
        return &node;
    // The wheel is the exception: a node that asks for it also gets it over its gaps.
    if (purpose == HitPurpose::wheel && inside && node.desc->takesWheelEverywhere())
        return &node;
    return nullptr;
}

// Tries the presentations from the newest to the oldest, then the root.
Node* Graph::hitTest(Point point, HitPurpose purpose)
{
    for (auto it = m_presentations.rbegin(); it != m_presentations.rend(); ++it) {
        if (!it->content)
            continue;
        if (it->frame.contains(point)) {
            Node* hit = deepestAt(*it->content, point, purpose);
            // A presentation covers what lies under it even where its own content has a gap, so
            // the content node stands in for a missed hit.
            return hit ? hit : it->content;
        }
        // A sheet or an alert blocks what lies below it, so a point outside gives null. Beside a
        // popover or menu the search goes on further down.
        if (it->kind == Presentation::Kind::sheet || it->kind == Presentation::Kind::alert)
            return nullptr;
    }
    return m_root ? deepestAt(*m_root, point, purpose) : nullptr;
}

// Settles a press in a fixed order: a sheet drag, then closing a popover or menu, then gestures
// that run beside others, then focus, and last the one node that takes the press or the drag.
void Graph::pointerDown(Point point, KeyModifiers modifiers)
{
    GraphScope scope(this);
    hideTooltip(true);
    if (!m_presentations.empty()) {
        Presentation& top = m_presentations.back();
        if (startsSheetDrag(top, point)) {
            // The height goes in twice, as the height the drag starts from and as the current one,
            // which `dragSheet` changes.
            top.drag = Presentation::Drag{point.y, top.frame.height, top.frame.height};
            return;
        }
        // A press outside an open popover or menu closes it and is used up by that; the view under
        // the pointer does not get it.
        bool transient = top.kind == Presentation::Kind::popover || top.kind == Presentation::Kind::menu;
        if (transient && !top.frame.contains(point)) {
            // Copied before the call, so the function being run outlives its presentation should
            // the call remove it.
            auto dismiss = top.dismiss;
            if (dismiss)
                dismiss();
            requestFrame();
            return;
        }
    }
    Node* target = hitTest(point);
    auto chain = chainFrom(target);
    // Gestures that compete with what lies inside them follow the pointer beside it; a high-priority
    // one that becomes a drag then takes the pointer from everything inside.
    m_simultaneous.clear();
    m_highPriorityPending = false;
    // These gestures are told of a single press; taps in a row are counted further down, for the
    // node that takes the press alone.
    const PointerPress press{1, modifiers};
    for (Node* candidate : chain) {
        const GesturePriority priority = candidate->desc->gesturePriority(*candidate);
        if (priority == GesturePriority::normal || !candidate->isEnabled())
            continue;
        if (!handledInput(*candidate).desc->pointerPressed(*candidate, point, press))
            continue;
        // Tracked only after accepting the press, so a gesture that declined hears nothing of the
        // moves and the release.
        m_simultaneous.push_back(candidate->observer);
        m_highPriorityPending = m_highPriorityPending || priority == GesturePriority::high;
    }
    // The innermost node that accepts focus ends this search even when it is disabled. Pressing a
    // disabled field inside a focusable panel therefore does not focus the panel.
    for (Node* candidate : chain) {
        if (candidate->desc->acceptsFocus(*candidate)) {
            if (candidate->isEnabled())
                setFocus(candidate, FocusSource::pointer);
            break;
        }
        // A click presses a button and leaves focus where it was, as on this desktop.
        if (candidate->desc->isTapTarget(*candidate))
            break;
    }
    for (Node* candidate : chain) {
        if (candidate->desc->isTapTarget(*candidate)) {
            // A disabled tap target still uses up the press, so a handler around it does not act
            // in its place.
            if (!candidate->isEnabled())
                return;
            m_pressed = candidate->observer;
            handledInput(*candidate).desc->pressChanged(*candidate, true);
            return;
        }
        // Nodes of another priority got their press in the first loop and are passed over here.
        if (candidate->isEnabled() && candidate->desc->gesturePriority(*candidate) == GesturePriority::normal &&
            handledInput(*candidate)
                .desc->pointerPressed(*candidate, point, {tapsInRow(*candidate, point), modifiers})) {
            // Counted once the node has taken the press; a refused one must not extend or restart
            // the run of taps.
            countTap(*candidate, point);
            m_dragging = candidate->observer;
            return;
        }
    }
}

// Ends what `pointerDown` began: gestures beside others first, then a sheet drag, an ordinary drag
// or a tap, whichever is in progress.
void Graph::pointerUp(Point point)
{
    GraphScope scope(this);
    // Read and cleared at the top, because the early returns below would otherwise leave the flags
    // standing for the next press.
    const bool taken = m_highPriorityTook;
    m_highPriorityPending = false;
    m_highPriorityTook = false;
    for (auto& weak : std::exchange(m_simultaneous, {})) {
        if (auto beside = weak.lock(); beside && beside->node) {
            Node& node = handledInput(*beside->node);
            // The release point is sent as a last move, and the observer is checked again after
            // it, since the handler may have led to the node's removal.
            node.desc->pointerDragged(node, point);
            if (beside->node)
                node.desc->pointerReleased(node, point);
        }
    }
    // `pointerMove` already let go of the inner drag and the pressed button when the high-priority
    // gesture took over, so nothing is left to finish.
    if (taken)
        return;
    if (!m_presentations.empty() && m_presentations.back().drag) {
        endSheetDrag(m_presentations.back(), m_size);
        requestFrame();
        return;
    }
    // For a drag held back by a pending high-priority gesture, the `pointerDragged` here is the
    // first one it gets.
    if (auto dragging = std::exchange(m_dragging, {}).lock(); dragging && dragging->node) {
        Node& node = handledInput(*dragging->node);
        node.desc->pointerDragged(*dragging->node, point);
        if (dragging->node)
            node.desc->pointerReleased(*dragging->node, point);
        return;
    }
    auto pressed = m_pressed.lock();
    m_pressed.reset();
    if (!pressed || !pressed->node)
        return;
    Node* node = pressed->node;
    // The pressed look ends wherever the pointer is released; whether the press also counts as a
    // tap is decided below.
    handledInput(*node).desc->pressChanged(*node, false);
    // A tap needs the release to land on the pressed node or something inside it. Sliding off a
    // button before letting go ends the press without activating it.
    auto chain = chainFrom(hitTest(point));
    auto at = std::find(chain.begin(), chain.end(), node);
    if (at == chain.end())
        return;
    int count = countTap(*node, point);
    // The innermost handler that takes this many taps wins; single-tap handlers take every tap.
    for (auto it = at; it != chain.end(); ++it) {
        Node* candidate = *it;
        if (!candidate->desc->isTapTarget(*candidate) || !candidate->isEnabled())
            continue;
        int wanted = candidate->desc->tapCount(*candidate);
        if (wanted != 1 && wanted != count)
            continue;
        // Starts the run afresh, so a double-tap handler acts on the second and the fourth of four
        // quick taps. Without this the count would go on to 3 and 4, and the fourth tap would
        // match nothing.
        if (wanted > 1)
            m_tapRun.count = 0;
        handledInput(*candidate).desc->activate(*candidate);
        return;
    }
}

// Tells which tap in a row a tap at `point` would be, without recording it. The run goes on only
// for the same node and within both limits, measured from the previous tap, not the first;
// otherwise the answer is 1.
int Graph::tapsInRow(const Node& target, Point point) const
{
    auto last = m_tapRun.target.lock();
    bool continues = last && last->node == &target && m_now - m_tapRun.time <= multiTapInterval &&
                     std::hypot(point.x - m_tapRun.point.x, point.y - m_tapRun.point.y) <= multiTapDistance;
    return continues ? m_tapRun.count + 1 : 1;
}

int Graph::countTap(Node& target, Point point)
{
    // The old run is read for the new count before the assignment replaces it.
    m_tapRun = TapRun{target.observer, point, m_now, tapsInRow(target, point)};
    return m_tapRun.count;
}

// Answers whether a sheet drag is under way, in which case `pointerMove` leaves drags and hovering
// alone.
bool Graph::dragSheet(Point point)
{
    if (m_presentations.empty() || !m_presentations.back().drag)
        return false;
    Presentation::Drag& drag = *m_presentations.back().drag;
    // Moving up makes the sheet taller, as y grows downward. From a start height of 300 at y 500,
    // a move to y 450 gives 300 + 500 - 450 = 350. The result stays between 0 and the window's
    // height.
    drag.height = std::clamp(drag.startHeight + drag.startY - point.y, 0.0, m_size.height);
    requestFrame();
    return true;
}

// Feeds running gestures first, then works out hovering from a fresh hit test, and last the
// tooltip, which depends on the new hover chain.
void Graph::pointerMove(Point point)
{
    GraphScope scope(this);
    if (dragSheet(point))
        return;
    m_hoverPoint = point;
    bool besideDragging = false;
    for (auto& weak : m_simultaneous) {
        if (auto beside = weak.lock(); beside && beside->node) {
            Node& node = *beside->node;
            handledInput(node).desc->pointerDragged(node, point);
            if (!beside->node || !node.desc->isDragging(node))
                continue;
            besideDragging = true;
            // Stays set until the release, so the inner drags stay cut off for the rest of this
            // press.
            if (node.desc->gesturePriority(node) == GesturePriority::high)
                m_highPriorityTook = true;
        }
    }
    if (m_highPriorityTook) {
        // The high-priority drag took the pointer: what lay inside it lets go without acting.
        m_dragging.reset();
        std::erase_if(m_simultaneous, [](const std::weak_ptr<NodeObserver>& weak) {
            auto beside = weak.lock();
            return !beside || !beside->node ||
                   beside->node->desc->gesturePriority(*beside->node) != GesturePriority::high;
        });
    }
    // A drag beside a pressed button takes the press away, so the release does not press it.
    if (auto pressed = m_pressed.lock(); besideDragging && pressed) {
        m_pressed.reset();
        if (pressed->node)
            handledInput(*pressed->node).desc->pressChanged(*pressed->node, false);
    }
    // Drags inside a pending high-priority one wait until it fails (the pointer is released first).
    if (auto dragging = m_dragging.lock(); dragging && dragging->node && !m_highPriorityPending)
        handledInput(*dragging->node).desc->pointerDragged(*dragging->node, point);
    auto chain = chainFrom(hitTest(point));
    std::vector<std::weak_ptr<NodeObserver>> next;
    for (Node* candidate : chain)
        next.push_back(candidate->observer);
    // Compares live nodes, so an expired observer matches nothing.
    auto contains = [](const std::vector<std::weak_ptr<NodeObserver>>& list, Node* target) {
        for (auto& weak : list) {
            auto observer = weak.lock();
            if (observer && observer->node == target)
                return true;
        }
        return false;
    };
    // The new chain is stored before any handler runs, and nodes hear of leaving before others
    // hear of entering. Moving from one child to its sibling tells those two; their common parent
    // is in both chains and hears nothing.
    auto previous = std::exchange(m_hoverChain, next);
    for (auto& weak : previous) {
        auto observer = weak.lock();
        if (observer && observer->node && !contains(next, observer->node))
            handledInput(*observer->node).desc->hoverChanged(*observer->node, false);
    }
    for (Node* candidate : chain) {
        if (!contains(previous, candidate))
            handledInput(*candidate).desc->hoverChanged(*candidate, true);
    }
    followTooltip();
}

// The pointer left the scene: the hovered nodes are told so, and the tooltip goes without being
// remembered, so it may show again on return.
void Graph::pointerExit()
{
    GraphScope scope(this);
    for (auto& weak : std::exchange(m_hoverChain, {})) {
        if (auto observer = weak.lock(); observer && observer->node)
            handledInput(*observer->node).desc->hoverChanged(*observer->node, false);
    }
    hideTooltip(false);
}

// Looks at the innermost entry alone, so the answer is null when that node is gone, even if its
// ancestors remain.
Node* Graph::hovered() const
{
    if (m_hoverChain.empty())
        return nullptr;
    auto observer = m_hoverChain.front().lock();
    return observer ? observer->node : nullptr;
}

// The innermost node with a text wins; one without leaves the question to the nodes around it.
std::optional<std::string> Graph::tooltip() const
{
    for (auto& weak : m_hoverChain) {
        auto observer = weak.lock();
        if (!observer || !observer->node)
            continue;
        if (auto text = observer->node->desc->tooltip(*observer->node))
            return text;
    }
    return std::nullopt;
}

void Graph::activate(Node& node)
{
    GraphScope scope(this);
    if (node.isEnabled())
        handledInput(node).desc->activate(node);
}

// Tooltips are told apart by their text, so moving between neighbours with the same text counts as
// staying put.
void Graph::followTooltip()
{
    std::optional<std::string> hovered = tooltip();
    // A press hid this text; it stays hidden until another text, or none, is hovered.
    if (hovered && hovered == m_pressedTooltip)
        return;
    m_pressedTooltip.reset();
    // Already waiting or shown. Returning here keeps small moves from starting the delay over.
    if (hovered == m_pendingTooltip)
        return;
    hideTooltip(false);
    m_pendingTooltip = hovered;
    if (!hovered)
        return;
    // Taken after `hideTooltip` raised the number. A later hide raises it again, and the timer of
    // an abandoned hover then finds a mismatch and does nothing.
    long long generation = m_tooltipGeneration;
    schedule(tooltipDelay, [this, generation] {
        if (generation != m_tooltipGeneration)
            return;
        m_shownTooltip = m_pendingTooltip;
        requestFrame();
    });
}

// With `true`, remembers the hovered text so that `followTooltip` keeps it away. A frame is
// requested only if a tooltip was on screen.
void Graph::hideTooltip(bool untilAnotherIsHovered)
{
    m_pressedTooltip = untilAnotherIsHovered ? tooltip() : std::nullopt;
    m_pendingTooltip.reset();
    ++m_tooltipGeneration;
    if (m_shownTooltip) {
        m_shownTooltip.reset();
        requestFrame();
    }
}

PointerStyle Graph::pointerStyle() const
{
    for (auto& weak : m_hoverChain) {
        auto observer = weak.lock();
        if (!observer || !observer->node)
            continue;
        // The point is passed along so that a node can answer differently for its parts.
        if (auto style = observer->node->desc->pointerStyle(*observer->node, m_hoverPoint))
            return *style;
    }
    return PointerStyle::arrow;
}

// Offers the wheel from the inside out; a node that answers false passes it on to the one around
// it.
void Graph::scroll(Point point, double dx, double dy)
{
    GraphScope scope(this);
    for (Node* candidate : chainFrom(hitTest(point, HitPurpose::wheel))) {
        if (handledInput(*candidate).desc->scrollBy(*candidate, dx, dy))
            return;
    }
}

// Offers a key to the focused node and its ancestors first, and only then tries the built-in uses:
// Tab, Space, the context menu, shortcuts and Escape. A view that handles a key therefore keeps it
// from a shortcut with the same key.
bool Graph::keyPress(const KeyPress& press)
{
    GraphScope scope(this);
    // With no focus, keys go to the newest presentation, or to the root when there is none.
    Node* start = focused();
    if (!start && !m_presentations.empty())
        start = m_presentations.back().content;
    if (!start)
        start = m_root.get();
    for (Node* candidate : chainFrom(start)) {
        if (candidate->isEnabled() &&
            handledInput(*candidate).desc->keyPress(*candidate, press) == KeyPressResult::handled)
            return true;
    }
    // Shift is left out of the test because Shift+Tab moves focus backward.
    const bool plain = !(press.modifiers.command || press.modifiers.control || press.modifiers.option);
    if (press.key == Key::tab && plain) {
        moveFocus(press.modifiers.shift);
        return true;
    }
    if (press.key == Key::space && plain && start == focused()) {
        // Space presses the focused button.
        Node* button = nullptr;
        forEachNode(*start, [&](Node& candidate) {
            if (!button && candidate.desc->isTapTarget(candidate))
                button = &candidate;
        });
        // Only the first tap target found is considered. If it is disabled, the key goes on to the
        // steps below.
        if (button && button->isEnabled()) {
            activate(*button);
            return true;
        }
    }
    // A menu around the focused view took the key above; here one inside it (a menu given
    // before `focusable`) opens.
    if (isContextMenuKey(press) && start == focused() && openContextMenuWithin(*start))
        return true;
    if (performKeyboardShortcut(*this, press))
        return true;
    if (press.key == Key::escape && !m_presentations.empty()) {
        // Escape ends here for an open presentation, even one without a dismiss function.
        auto dismiss = m_presentations.back().dismiss;
        if (dismiss)
            dismiss();
        requestFrame();
        return true;
    }
    // With nothing in focus and nothing presented, an Escape handler anywhere in the window may
    // take Escape (closing a drawer), the first in drawing order that handles it.
    if (press.key == Key::escape && start == m_root.get() && m_root) {
        bool handled = false;
        forEachNode(*m_root, [&](Node& candidate) {
            // `start` is skipped because the chain above already offered it this key.
            if (!handled && &candidate != start && candidate.isEnabled() &&
                candidate.desc->keyPress(candidate, press) == KeyPressResult::handled) {
                // Marked only after it handled the key, so asking the whole tree does not redraw
                // it.
                handledInput(candidate);
                handled = true;
            }
        });
        if (handled)
            return true;
    }
    return false;
}

void Graph::insertText(const std::string& text)
{
    GraphScope scope(this);
    if (Node* focusedNode = focused())
        handledInput(*focusedNode).desc->insertText(*focusedNode, text);
}

void Graph::setPreedit(const std::string& text)
{
    GraphScope scope(this);
    if (Node* focusedNode = focused())
        handledInput(*focusedNode).desc->setPreedit(*focusedNode, text);
}

Node* Graph::focused() const
{
    auto observer = m_focused.lock();
    return observer ? observer->node : nullptr;
}

// Moves focus to `node`, or clears it when null.
void Graph::setFocus(Node* node, FocusSource source)
{
    Node* old = focused();
    if (old == node) {
        // The same node focused another way, say by Tab after a click, is drawn again but gets no
        // `focusChanged`.
        if (node && source != m_focusSource) {
            m_focusSource = source;
            handledInput(*node);
            requestFrame();
        }
        return;
    }
    m_focusSource = source;
    // Stored before the nodes are told, so a handler that asks for the focused node gets the new
    // one.
    m_focused = node ? node->observer : std::weak_ptr<NodeObserver>{};
    updateFocusBindings(old, node);
    requestFrame();
}

// Moves focus to the next or previous Tab stop, staying inside the newest presentation if there is
// one.
void Graph::moveFocus(bool backward)
{
    Node* scope = m_presentations.empty() ? m_root.get() : m_presentations.back().content;
    if (!scope)
        return;
    std::vector<Node*> order;
    std::function<void(Node&)> collect = [&](Node& node) {
        // An unplaced or disabled node takes its whole subtree out of the order.
        if (!node.placed || !node.isEnabled())
            return;
        // A stop is one unit: stops nested inside it are not visited separately.
        if (node.desc->takesTabFocus(node)) {
            order.push_back(&node);
            return;
        }
        for (auto& child : node.children)
            collect(*child);
    };
    collect(*scope);
    if (order.empty())
        return;
    // When focus is on none of the stops, Tab begins at the first and Shift+Tab at the last.
    auto current = std::find(order.begin(), order.end(), focused());
    std::size_t next = 0;
    if (current == order.end())
        next = backward ? order.size() - 1 : 0;
    else if (backward)
        next = (std::size_t(current - order.begin()) + order.size() - 1) % order.size();
    else
        next = (std::size_t(current - order.begin()) + 1) % order.size();
    setFocus(order[next], FocusSource::keyboard);
}

// Tells only the nodes whose chain membership changed, those losing focus first. An ancestor
// shared by the old and new node still contains the focus and hears nothing.
void Graph::updateFocusBindings(Node* old, Node* now)
{
    auto oldChain = chainFrom(old);
    auto newChain = chainFrom(now);
    for (Node* leaving : oldChain) {
        if (std::find(newChain.begin(), newChain.end(), leaving) == newChain.end())
            handledInput(*leaving).desc->focusChanged(*leaving, false);
    }
    for (Node* entering : newChain) {
        if (std::find(oldChain.begin(), oldChain.end(), entering) == oldChain.end())
            handledInput(*entering).desc->focusChanged(*entering, true);
    }
}

} // namespace tarvik::views::detail
