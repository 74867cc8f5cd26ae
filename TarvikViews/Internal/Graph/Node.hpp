#pragma once

#include "TarvikViews/View.hpp"

#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class QPainter;

namespace tarvik::views::detail {

class Graph;
class Node;
class Painter;
struct NodeDrawing;

enum class GesturePriority { normal, high, simultaneous };

struct ChildSpec {
    std::string key;
    View view;
};

// What a sheet's content asks of the sheet that presents it; what it leaves unset keeps the
// host's default.
struct PresentationOptions {
    std::optional<std::vector<PresentationDetent>> detents;
    std::optional<Binding<PresentationDetent>> selection;
    std::optional<Visibility> dragIndicator;
    std::optional<ShapeStyle> background;
    std::optional<double> cornerRadius;
};

// Who a query looks with: the eye (what is drawn) or an assistive technology.
enum class QueryAudience { screen, assistiveTechnology };

// What a view value describes: its children, how it lays out and how it draws. One retained Node
// per identity carries the description's runtime state.
struct Primitive {
    virtual ~Primitive() = default;
    virtual const char* kind() const = 0;

    // Reconciliation.
    virtual std::vector<ChildSpec> children(Node& node) const;
    virtual EnvironmentValues childEnvironment(Node& node, const EnvironmentValues& env) const;
    virtual bool equivalent(const Primitive& other) const { return this == &other; }
    virtual void didUpdate(Node& node, const Primitive* previous) const;
    virtual void didAppear(Node& node) const;
    virtual void willDisappear(Node& node) const;
    // Views that take no room and no spacing in stacks (EmptyView, a false If without else).
    virtual bool isEmpty(const Node& node) const;
    virtual bool isSpacer() const { return false; }
    virtual std::optional<double> spacerMinLength() const { return std::nullopt; }
    virtual double layoutPriority(const Node& node) const;
    // Order among siblings: higher draws in front and is hit first.
    virtual double zIndex(const Node& node) const;

    // Layout: the size for a proposal, then placement in a frame (absolute, in points).
    virtual Size sizeThatFits(Node& node, ProposedSize proposal) const;
    virtual void place(Node& node, Rect frame) const;
    // Whether what is inside is placed by where this view is, beyond the frames it gives them: a
    // scroll view's frame is the window its lazy rows are built for. When its frame changes,
    // everything inside is placed again.
    virtual bool insidePlacedByFrame() const { return false; }
    // Explicit values of alignment guides (relative to the node's own top-left corner).
    virtual std::optional<double> horizontalGuide(Node& node, HorizontalAlignment guide, Size size) const;
    virtual std::optional<double> verticalGuide(Node& node, VerticalAlignment guide, Size size) const;

    // Drawing.
    virtual void draw(Node& node, Painter& painter) const;

    // Events. Hit testing asks every node on the way down; handlers are found on the way up.
    virtual bool allowsHitTesting(const Node&) const { return true; }
    virtual bool clipsHitTesting(const Node&) const { return false; }
    virtual std::optional<bool> contains(const Node&, Point) const { return std::nullopt; }
    // Where a point lies in the content's space: effects that scale or rotate what they draw move
    // its hit area with it. nullopt when nothing inside can be hit.
    virtual std::optional<Point> contentPoint(const Node&, Point point) const { return point; }
    virtual bool isTapTarget(const Node&) const { return false; }
    virtual void pressChanged(Node&, bool) const {}
    virtual void activate(Node&) const {}
    // The taps in a row that activate a tap target (2 for a double tap).
    virtual int tapCount(const Node&) const { return 1; }
    virtual bool hoverChanged(Node&, bool) const { return false; }
    virtual std::optional<std::string> tooltip(const Node&) const { return std::nullopt; }
    virtual std::optional<PointerStyle> pointerStyle(const Node&, Point) const { return std::nullopt; }
    virtual KeyPressResult keyPress(Node&, const KeyPress&) const { return KeyPressResult::ignored; }
    virtual bool acceptsFocus(const Node&) const { return false; }
    // Whether Tab reaches the view; selectable text takes focus from a click only.
    virtual bool takesTabFocus(const Node& node) const { return acceptsFocus(node); }
    virtual void focusChanged(Node&, bool) const {}
    virtual void insertText(Node&, const std::string&) const {}
    virtual void setPreedit(Node&, const std::string&) const {}
    virtual bool scrollBy(Node&, double, double) const { return false; }
    // Scroll views take the wheel over their whole frame, empty space included.
    virtual bool takesWheelEverywhere() const { return false; }
    // A press that drags (selecting text): a node that takes the press gets the pointer's moves
    // until it is released.
    virtual bool pointerPressed(Node&, Point, const PointerPress&) const { return false; }
    virtual void pointerDragged(Node&, Point) const {}
    // The press taken by pointerPressed ends here, after a last pointerDragged.
    virtual void pointerReleased(Node&, Point) const {}
    // How a drag gesture here competes with the views inside: normally the innermost handler
    // takes a press; a high-priority one takes it before them, a simultaneous one runs beside them.
    virtual GesturePriority gesturePriority(const Node&) const { return GesturePriority::normal; }
    // Whether the press this node took has become a drag (moved past its minimum distance).
    virtual bool isDragging(const Node&) const { return false; }

    // Queries of the test host.
    virtual std::optional<std::string> text(const Node&) const { return std::nullopt; }
    virtual std::optional<std::string> accessibilityLabel(const Node&) const { return std::nullopt; }
    virtual std::optional<std::string> explicitId(const Node&) const { return std::nullopt; }
    // Adds what this node says about the accessibility element it belongs to.
    virtual void describeAccessibility(const Node&, AccessibilityDescription&) const {}
    // Performs the element's own action `name`; false when this node offers none of that name.
    virtual bool performAccessibilityAction(Node&, const std::string&) const { return false; }
    // Performs the escape action this node offers to the elements inside it; false when it has none.
    virtual bool performAccessibilityEscape(Node&) const { return false; }
    virtual bool offersAccessibilityEscape(const Node&) const { return false; }
    // Whether queries of `audience` look into `child` (hidden from accessibility, or only there).
    virtual bool showsChild(const Node&, const Node& /*child*/, QueryAudience) const { return true; }

    // Sheet content: what it asks of its presentation.
    virtual const PresentationOptions* presentationOptions() const { return nullptr; }
};

// Identity of a view for the graph: the node invalidated when state it owns or values it read change.
struct NodeObserver final : Observer {
    Node* node = nullptr;
    void invalidate() override;
};

// Animated values presented while a change animates towards its target.
struct AnimatedChannel {
    double from = 0;
    double to = 0;
    double start = 0;
    double velocity = 0;
    Animation animation;
    bool active = false;
    double value(double now) const;
    double velocityAt(double now) const;
};

class Node {
public:
    Node(Graph& graph, Node* parent, std::string key);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Graph& graph;
    Node* parent;
    std::string key;
    int depth = 0;

    std::shared_ptr<const Primitive> desc;
    EnvironmentValues env;
    EnvironmentValues childEnv;
    std::vector<std::unique_ptr<Node>> children;
    // Content shown by this node's sheets, popovers and alerts, laid out by the host.
    std::vector<std::unique_ptr<Node>> presented;

    std::unordered_map<std::string, StateSlotData> state;
    std::shared_ptr<NodeObserver> observer;   // stable for the node's life (state owner)
    std::shared_ptr<NodeObserver> evaluation; // renewed at each body evaluation (reads); null before the first
    bool needsEvaluation = true;
    bool appeared = false;

    // Layout cache and result.
    Size sizeThatFits(ProposedSize proposal);
    void place(Rect frame);
    double horizontalGuide(HorizontalAlignment guide, Size size);
    double verticalGuide(VerticalAlignment guide, Size size);
    // Forgets the sizes measured here and above, and places this node and those above it again.
    void invalidateLayout();
    // Places this node and those above it again at the next layout, keeping the sizes measured: what
    // it places moved without changing its size (a scroll offset).
    void invalidatePlacement();
    Rect frame;
    bool placed = false;
    std::vector<std::pair<ProposedSize, Size>> cache;
    // Placing a node in the frame it already has is skipped unless something inside it changed
    // since, or the named coordinate spaces it may measure itself in changed.
    bool needsPlacement = true;
    std::uint64_t placedInSpaces = 0;

    // The drawing recorded at the last draw; recorded again when `needsRedraw` is set or what the
    // node draws changed (frame, children, animated values, scale). Shared, so that its deleter comes
    // with it from the drawing code and a node is destroyed without knowing what a drawing holds.
    std::shared_ptr<NodeDrawing> drawing;
    bool needsRedraw = true;

    // Kind-specific runtime data (scroll offsets, editors, lazy rows…).
    // A node keeps one kind of data for its whole life; asking for another kind is a bug that debug
    // builds stop at once rather than reading the data as the wrong type.
    template <class T>
    T& extra()
    {
        if (!m_extra) {
            m_extra = std::make_shared<T>();
#ifndef NDEBUG
            m_extraType = &typeid(T);
#endif
        }
        assert(*m_extraType == typeid(T) && "Node::extra asked for another type than the node holds");
        return *static_cast<T*>(m_extra.get());
    }
    bool hasExtra() const
    {
        return m_extra != nullptr;
    }

    // Values animating on this node (frame position/size and effect values by name).
    std::unordered_map<std::string, AnimatedChannel> channels;
    // The presented value of `name` moving to `target`; a change made under an animation moves
    // there over time. `previous` seeds a channel that does not exist yet.
    double animated(const std::string& name, double target, std::optional<double> previous = std::nullopt);
    // Gives up the frame's channels once its move has arrived, marking the node to be drawn where it
    // is now. Without them the node is drawn at its frame all the same, and a later move under an
    // animation starts them afresh; kept, every node that once moved under an animation (a whole
    // screen rising into place) would carry them for its life.
    void dropArrivedFrame();

    bool isEnabled() const
    {
        return env.get<IsEnabledKey>();
    }
    std::string path() const;

private:
    std::shared_ptr<void> m_extra;
#ifndef NDEBUG
    const std::type_info* m_extraType = nullptr;
#endif
};

std::string kindKey(const View& view);

// A node's children back to front: by zIndex, ties in declaration order.
std::vector<Node*> drawingOrder(Node& node);

} // namespace tarvik::views::detail
