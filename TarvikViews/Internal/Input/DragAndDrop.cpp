/*
 * Turns pointer presses on wrapped views into drag gestures, taps with a location, and drags of
 * items onto drop destinations. A press resets the state kept in the node, moves update it, and
 * the release reports or drops. A drag source passes its moves to a DropTracker, which finds the
 * destination under the pointer, switches that destination's targeted binding and finally hands
 * over the items it accepts. Points arrive in the coordinates of the node frames and are made
 * relative to a view before its handler sees them.
 */
#include "TarvikViews/Internal/Input/DragAndDrop.hpp"

#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik::views {

namespace detail {

namespace {

// A pointer press travels this far before it becomes a drag of a draggable view.
constexpr double dragStartDistance = 4;
// Multiplied with the opacity already in effect, so a view drawn at 0.6 has a copy at 0.3.
constexpr double dragPreviewOpacity = 0.5;

double distance(Point from, Point to)
{
    return std::hypot(to.x - from.x, to.y - from.y);
}

// Measures the point from the top left corner of the node's current frame.
Point local(const Node& node, Point point)
{
    return {point.x - node.frame.x, point.y - node.frame.y};
}

// One press of a drag gesture. Velocity is in units per second, and began turns true at the first
// report, not at the press.
struct DragGestureState {
    Point start;
    Point last;
    double lastTime = 0;
    Size velocity;
    bool began = false;
};

struct DragGesturePrimitive final : ContentWrapper {
    DragGesture gesture;
    GesturePriority priority = GesturePriority::normal;
    bool isEnabled = true;
    const char* kind() const override { return "DragGesture"; }

    GesturePriority gesturePriority(const Node&) const override { return priority; }
    bool isDragging(const Node& node) const override
    {
        // Asks for existing state first, so that a mere query does not create it on a node that
        // was never pressed.
        return node.hasExtra() && const_cast<Node&>(node).extra<DragGestureState>().began;
    }
    bool pointerPressed(Node& node, Point point, const PointerPress&) const override
    {
        if (!isEnabled)
            return false;
        // Overwrites what the previous press left, including its velocity and began flag.
        node.extra<DragGestureState>() = DragGestureState{point, point, node.graph.now(), {}, false};
        // With no minimum distance the press itself is the first report, with a zero translation;
        // a release without any move then still calls the ended handler.
        if (gesture.minimumDistance() <= 0)
            report(node, point, gesture.changed());
        return true;
    }
    void pointerDragged(Node& node, Point point) const override
    {
        auto& state = node.extra<DragGestureState>();
        double elapsed = node.graph.now() - state.lastTime;
        // Two moves at the same clock time keep the earlier velocity instead of dividing by zero.
        // A move of 10 in 0.02 seconds gives 500 per second.
        if (elapsed > 0) {
            state.velocity = {(point.x - state.last.x) / elapsed, (point.y - state.last.y) / elapsed};
            state.lastTime = node.graph.now();
        }
        state.last = point;
        // Once begun, the drag goes on reporting even near its start. With a minimum of 10, a move
        // to 6 is silent, 12 reports, and going back to 3 still reports.
        if (state.began || distance(state.start, point) >= gesture.minimumDistance())
            report(node, point, gesture.changed());
    }
    void pointerReleased(Node& node, Point point) const override
    {
        // A press that never reached the minimum distance ends silently. The velocity passed on is
        // that of the last move, as the release does not measure a new one.
        if (node.extra<DragGestureState>().began && gesture.ended())
            gesture.ended()(value(node, point));
    }

    // Locations are relative to the view, while the translation is the whole way from the press,
    // not the step since the last report. For a view at (100, 50) pressed at (110, 60) and dragged
    // to (140, 60), the start is (10, 10), the location (40, 10) and the translation (30, 0). If
    // the view moves along with the drag, its locations shift with the frame but the translation
    // does not.
    DragGestureValue value(Node& node, Point point) const
    {
        const auto& state = node.extra<DragGestureState>();
        DragGestureValue value;
        value.startLocation = local(node, state.start);
        value.location = local(node, point);
        value.translation = {point.x - state.start.x, point.y - state.start.y};
        value.velocity = state.velocity;
        // Assumes the pointer keeps its current velocity for predictionSeconds more.
        value.predictedEndTranslation = {
            value.translation.width + state.velocity.width * DragGesture::predictionSeconds,
            value.translation.height + state.velocity.height * DragGesture::predictionSeconds};
        value.predictedEndLocation = {value.startLocation.x + value.predictedEndTranslation.width,
                                      value.startLocation.y + value.predictedEndTranslation.height};
        return value;
    }
    void report(Node& node, Point point, const std::function<void(const DragGestureValue&)>& action) const
    {
        // Set before the handler runs and even when there is none, so a gesture with only an ended
        // handler still gets its end.
        node.extra<DragGestureState>().began = true;
        if (action)
            action(value(node, point));
    }
};

// A press and a release over the view, reported with the release point.
struct SpatialTapPrimitive final : ContentWrapper {
    std::function<void(Point)> action;
    const char* kind() const override { return "SpatialTap"; }

    // Takes the press without looking at it; whether it was a tap is decided at the release.
    bool pointerPressed(Node&, Point, const PointerPress&) const override { return true; }
    void pointerReleased(Node& node, Point point) const override
    {
        // Letting go outside the frame cancels the tap. The way the pointer took in between does
        // not matter.
        if (node.frame.contains(point))
            action(local(node, point));
    }
};

// The items are fetched once when the drag starts and stay the same until the drop, whatever the
// source's data does meanwhile.
struct DragSourceState {
    Point start;
    Point current;
    bool dragging = false;
    std::vector<DropItem> items;
    DropTracker tracker;
};

struct DragSourcePrimitive final : ContentWrapper {
    std::function<std::vector<DropItem>()> provide;
    const char* kind() const override { return "Draggable"; }

    bool pointerPressed(Node& node, Point point, const PointerPress&) const override
    {
        node.extra<DragSourceState>() = DragSourceState{point, point, false, {}, {}};
        return true;
    }
    void pointerDragged(Node& node, Point point) const override
    {
        auto& state = node.extra<DragSourceState>();
        if (!state.dragging) {
            // From (10, 10), a move to (12, 12) is about 2.8 away and still a press; (13, 13) is
            // about 4.2 away and starts the drag. Only then is provide called, so a plain press
            // costs nothing.
            if (distance(state.start, point) < dragStartDistance)
                return;
            state.dragging = true;
            state.items = provide();
        }
        state.current = point;
        state.tracker.move(node.graph, point, state.items);
        // The copy's position comes from state that the graph does not watch, so the node has to
        // be marked for it to be drawn at the new place.
        node.graph.markDirty(node);
    }
    void pointerReleased(Node& node, Point point) const override
    {
        auto& state = node.extra<DragSourceState>();
        if (!state.dragging)
            return;
        // Cleared before the drop, so the copy is no longer drawn once the destination's handler
        // is running.
        state.dragging = false;
        state.tracker.drop(node.graph, point, state.items);
        node.graph.markDirty(node);
    }
    void draw(Node& node, Painter& painter) const override
    {
        painter.drawChildren(node);
        if (!node.hasExtra() || node.children.empty())
            return;
        const auto& state = node.extra<DragSourceState>();
        if (!state.dragging)
            return;
        // The dragged view follows the pointer as a faint copy; the original stays in place.
        QPainter& qt = painter.qt();
        qt.save();
        // Shifts by the distance travelled since the press, so the copy stays under the pointer at
        // the spot where it was grabbed.
        qt.translate(state.current.x - state.start.x, state.current.y - state.start.y);
        qt.setOpacity(qt.opacity() * dragPreviewOpacity);
        painter.drawNode(*node.children.front());
        qt.restore();
    }
};

struct DropDestinationPrimitive final : ContentWrapper {
    std::vector<DropContentType> types;
    std::optional<Binding<bool>> isTargeted;
    std::function<bool(const std::vector<DropItem>&, Point)> perform;
    const char* kind() const override { return "DropDestination"; }

    // Keeps the items whose type is listed, in their order. An empty result means that this
    // destination has no interest in the drag.
    std::vector<DropItem> accepted(const std::vector<DropItem>& items) const
    {
        std::vector<DropItem> taken;
        std::copy_if(items.begin(), items.end(), std::back_inserter(taken), [&](const DropItem& item) {
            return std::find(types.begin(), types.end(), item.type) != types.end();
        });
        return taken;
    }
};

const DropDestinationPrimitive* destinationOf(const Node& node)
{
    return dynamic_cast<const DropDestinationPrimitive*>(node.desc.get());
}

// The innermost destination under `point` that takes one of `items`.
Node* destinationAt(Graph& graph, Point point, const std::vector<DropItem>& items)
{
    // Starts at the node that was hit and climbs. A disabled destination, or one that accepts none
    // of the items, is passed over, so one further out can still take them.
    for (Node* candidate = graph.hitTest(point); candidate; candidate = candidate->parent) {
        const DropDestinationPrimitive* destination = destinationOf(*candidate);
        if (destination && candidate->isEnabled() && !destination->accepted(items).empty())
            return candidate;
    }
    return nullptr;
}

void setTargeted(Node& node, bool targeted)
{
    if (const DropDestinationPrimitive* destination = destinationOf(node); destination && destination->isTargeted)
        destination->isTargeted->set(targeted);
}

} // namespace

void DropTracker::target(Node* node)
{
    // The target is held weakly through its observer, as it may vanish during the drag; it then
    // counts as no target and nothing is switched off.
    auto current = m_target.lock();
    Node* previous = current ? current->node : nullptr;
    if (previous == node)
        return;
    // The old target is switched off before the new one is switched on, so two destinations
    // sharing one binding end with it true.
    if (previous)
        setTargeted(*previous, false);
    m_target = node ? node->observer : std::weak_ptr<NodeObserver>{};
    if (node)
        setTargeted(*node, true);
}

// Called for each move of the drag; the result tells whether a release at this point would find a
// destination.
bool DropTracker::move(Graph& graph, Point point, const std::vector<DropItem>& items)
{
    Node* destination = destinationAt(graph, point, items);
    target(destination);
    return destination != nullptr;
}

bool DropTracker::drop(Graph& graph, Point point, const std::vector<DropItem>& items)
{
    // Searches again at the release point instead of using the remembered target, which dates from
    // the last move.
    Node* destination = destinationAt(graph, point, items);
    // Ends the highlight before the handler runs, and also when nothing takes the drop.
    target(nullptr);
    if (!destination)
        return false;
    const DropDestinationPrimitive* primitive = destinationOf(*destination);
    // The handler gets only the accepted items and the point relative to the destination. False
    // means that there is no handler or that it refused.
    return primitive->perform && primitive->perform(primitive->accepted(items), local(*destination, point));
}

// Ends targeting without a drop, for a drag that leaves.
void DropTracker::exit()
{
    target(nullptr);
}

} // namespace detail

View View::gesture(DragGesture gesture) const
{
    auto primitive = std::make_shared<detail::DragGesturePrimitive>();
    primitive->gesture = std::move(gesture);
    return detail::wrapContent(*this, primitive);
}

// The same primitive as a plain gesture with a higher priority. When disabled it stays in the tree
// but declines presses.
View View::highPriorityGesture(DragGesture gesture, bool isEnabled) const
{
    auto primitive = std::make_shared<detail::DragGesturePrimitive>();
    primitive->gesture = std::move(gesture);
    primitive->priority = detail::GesturePriority::high;
    primitive->isEnabled = isEnabled;
    return detail::wrapContent(*this, primitive);
}

View View::simultaneousGesture(DragGesture gesture, bool isEnabled) const
{
    auto primitive = std::make_shared<detail::DragGesturePrimitive>();
    primitive->gesture = std::move(gesture);
    primitive->priority = detail::GesturePriority::simultaneous;
    primitive->isEnabled = isEnabled;
    return detail::wrapContent(*this, primitive);
}

View View::onTapGesture(std::function<void(Point)> action) const
{
    auto primitive = std::make_shared<detail::SpatialTapPrimitive>();
    primitive->action = std::move(action);
    return detail::wrapContent(*this, primitive);
}

View View::onDrag(std::function<std::vector<DropItem>()> provide) const
{
    auto primitive = std::make_shared<detail::DragSourcePrimitive>();
    primitive->provide = std::move(provide);
    return detail::wrapContent(*this, primitive);
}

View View::draggable(std::string text) const
{
    // The text is copied into the closure, and a fresh list with one text item is made for each
    // drag.
    return onDrag([text] { return std::vector<DropItem>{{DropContentType::text, text}}; });
}

// A destination without a targeted binding still takes drops; it just has nothing to switch while
// the pointer is over it.
View View::onDrop(std::vector<DropContentType> types, std::optional<Binding<bool>> isTargeted,
                  std::function<bool(const std::vector<DropItem>&, Point)> perform) const
{
    auto primitive = std::make_shared<detail::DropDestinationPrimitive>();
    primitive->types = std::move(types);
    primitive->isTargeted = std::move(isTargeted);
    primitive->perform = std::move(perform);
    return detail::wrapContent(*this, primitive);
}

} // namespace tarvik::views
