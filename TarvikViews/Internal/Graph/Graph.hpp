#pragma once

#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/Internal/Graph/Node.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik::views::detail {

// The longest pause (seconds) and the farthest move (points) between taps that count as one
// double tap.
inline constexpr double multiTapInterval = 0.5;
inline constexpr double multiTapDistance = 5;

// A layer presented by a node: a sheet, popover or alert, with its content node.
struct Presentation {
    enum class Kind { sheet, popover, alert, menu };
    Kind kind;
    Node* anchor;
    Node* content;
    std::function<void()> dismiss; // writes the presenting flag back (alerts: the cancel action)
    Rect frame;
    // Sheets: what the content asks for, the detent a drag left it at (without a selection
    // binding) and the drag in progress.
    PresentationOptions options = {};
    std::optional<PresentationDetent> draggedDetent = std::nullopt;
    struct Drag {
        double startY;
        double startHeight;
        double height;
    };
    std::optional<Drag> drag = std::nullopt;
};

// The retained graph of one scene: nodes by identity, their state, layout and events.
class Graph {
public:
    // Posted work and timers go through `queue`, which the host pumps. Without one the graph keeps
    // a queue of its own whose timers follow the frame clock, so that `advance` fires them.
    Graph(View root, EnvironmentValues environment, MainQueue* queue = nullptr);
    ~Graph();

    void setRoot(View root);
    void setEnvironment(EnvironmentValues environment);
    const EnvironmentValues& environment() const { return m_environment; }

    // Brings the graph up to date with state changes, then lays it out for `size`.
    void update();
    void layout(Size size);
    bool needsUpdate() const { return !m_dirty.empty() || !m_repeatingChanges.empty() || !m_root || m_layoutRequested; }
    Node* root() const { return m_root.get(); }
    Size size() const { return m_size; }

    // Invalidation.
    void markDirty(Node& node);
    void requestFrame();
    // Asks for another layout pass: a size measured while placing changed what was placed before it.
    void requestLayout();
    std::function<void()> onNeedsFrame;

    // Frame clock, timers and the main queue.
    double now() const { return m_now; }
    // The wall-clock date of the current frame: the frame clock counted from the date it started at.
    tarvik::Date frameDate() const { return m_dateOrigin.adding(m_now); }
    void setDateOrigin(tarvik::Date origin) { m_dateOrigin = origin; }
    void advance(double seconds);
    void schedule(double delay, std::function<void()> action);
    MainQueue& mainQueue() const { return *m_queue; }
    // Posts to the main queue from any thread; what arrives after the graph is gone is dropped,
    // since it would reach state that no longer exists.
    std::function<void(std::function<void()>)> poster() const;
    // Runs posted work and due timers; returns whether anything ran.
    bool runPending();
    // Waits up to `timeout` for work posted from another thread, then runs it; true when some ran.
    bool waitForPosted(std::chrono::milliseconds timeout);
    bool isAnimating() const;

    // Animation of the update in progress.
    std::optional<Animation> animationFor(const Node& node) const;
    void noteTransactionAnimation(const Animation& animation);
    void registerScopedAnimation(Node& node, const Animation& animation);

    // Reconciliation entry points used by primitives that build children lazily.
    Node& materialize(Node& parent, std::vector<std::unique_ptr<Node>>& into, const ChildSpec& spec,
                      std::unique_ptr<Node> reuse);
    void reconcile(Node& node, const std::shared_ptr<const Primitive>& desc, const EnvironmentValues& env);
    void reconcileChildren(Node& node, std::vector<ChildSpec> specs);
    void reconcileList(Node& node, std::vector<std::unique_ptr<Node>>& list, std::vector<ChildSpec> specs);
    void retire(std::unique_ptr<Node> node);
    void queueAppear(Node& node);
    // While set, sees every node made by `materialize` before its first evaluation: a lazy container
    // gives a row built again the view state the row had when it scrolled away.
    std::function<void(Node&)> adoptState;
    // Runs `action` once the update in progress has finished reconciling.
    void afterUpdate(std::function<void()> action) { m_afterUpdate.push_back(std::move(action)); }
    bool hasAnimationInEffect() const { return m_layoutAnimation.has_value() || !m_layoutScoped.empty(); }

    // Tasks started by views; cancelled when they disappear.
    void startTask(Node& node, const std::string& slot, std::function<void(std::stop_token)> work);
    void cancelTasks(Node& node);

    // Presentations (sheets, popovers, alerts, menus).
    std::vector<Presentation>& presentations() { return m_presentations; }
    void setPresentation(Node& anchor, Presentation::Kind kind, Node* content, std::function<void()> dismiss);
    void clearPresentation(Node& anchor, Presentation::Kind kind);

    // Events.
    // Taps and hover find drawn content only; the wheel also finds a scroll view's empty space.
    enum class HitPurpose { pointer, wheel };
    Node* hitTest(Point point, HitPurpose purpose = HitPurpose::pointer);
    void pointerDown(Point point, KeyModifiers modifiers = {});
    void pointerUp(Point point);
    void pointerMove(Point point);
    // The pointer left the scene: hover ends everywhere.
    void pointerExit();
    // Performs a node's action as an assistive technology does, without a pointer.
    void activate(Node& node);
    void scroll(Point point, double dx, double dy);
    bool keyPress(const KeyPress& press);
    void insertText(const std::string& text);
    void setPreedit(const std::string& text);
    Node* focused() const;
    // Where focus came from: only focus moved by the keyboard shows a focus ring.
    enum class FocusSource { program, pointer, keyboard };
    void setFocus(Node* node, FocusSource source = FocusSource::program);
    bool showsFocusRing() const { return focused() && m_focusSource == FocusSource::keyboard; }
    // Moves focus to the next (or previous) view that takes focus from the keyboard, in the order
    // they are declared, within the frontmost sheet or alert when one is up; wraps around.
    void moveFocus(bool backward);
    Node* hovered() const;
    std::optional<std::string> tooltip() const;
    // The tooltip to show now: the hovered one once the pointer has rested for `tooltipDelay`;
    // none after the pointer leaves, and none after a press until another tooltip is hovered.
    std::optional<std::string> shownTooltip() const { return m_shownTooltip; }
    static constexpr double tooltipDelay = 0.7;
    // The pointer the hovered views ask for.
    PointerStyle pointerStyle() const;

    // Symbol names that have no symbol, as views asked for them; offscreen hosts refuse them.
    void reportUnknownSymbol(const std::string& name) { m_unknownSymbols.push_back(name); }
    std::vector<std::string> takeUnknownSymbols() { return std::exchange(m_unknownSymbols, {}); }

    // Ghosts: removed nodes kept on screen while their removal transition runs.
    struct Ghost {
        std::unique_ptr<Node> node;
        Node* parent;
        Rect frame;
    };
    std::vector<Ghost>& ghosts() { return m_ghosts; }

    // Where the view of each matched-geometry key (namespace and id) was last placed.
    std::map<std::string, Rect> matchedFrames;

    // Counted up whenever what a preference reader gathers may have changed: a published value
    // came, changed or went, or views changed order. Readers gather again only after it moved.
    std::uint64_t preferenceGeneration = 0;
    // Counted up whenever a named coordinate space came, was renamed or moved: geometry readers
    // look for the spaces around them again only after it moved (or they did).
    std::uint64_t coordinateSpaceGeneration = 0;
    // Set while the nodes inside a scroll view whose frame changed are placed (everything, when the
    // root's frame changed): they are placed again even where their frames stay, since the rows of
    // lazy stacks follow those frames.
    bool placingInsideMoved = false;

private:
    void runLifecycleQueue();
    void disappear(Node& node);
    void detachFocus(Node& node);
    Node* deepestAt(Node& node, Point point, HitPurpose purpose);
    // How many taps in a row a tap at `point` would complete on `target`; countTap records it.
    int tapsInRow(const Node& target, Point point) const;
    int countTap(Node& target, Point point);
    std::vector<Node*> chainFrom(Node* node) const;
    void updateFocusBindings(Node* old, Node* now);
    void followTooltip();
    void hideTooltip(bool untilAnotherIsHovered);
    bool dragSheet(Point point);

    View m_rootView;
    EnvironmentValues m_environment;
    std::unique_ptr<Node> m_root;
    Size m_size;
    std::vector<std::weak_ptr<NodeObserver>> m_dirty;
    std::vector<std::weak_ptr<NodeObserver>> m_appearQueue;
    std::vector<std::function<void()>> m_afterUpdate;
    bool m_updating = false;
    bool m_frameRequested = false;
    bool m_layoutRequested = false;

    double m_now = 0;
    tarvik::Date m_dateOrigin;
    // The frame clock as the graph's own queue sees it, when the graph has one.
    std::unique_ptr<ManualMonotonicClock> m_ownClock;
    std::unique_ptr<MainQueue> m_ownQueue;
    MainQueue* m_queue;
    std::vector<MainQueue::Timer> m_timers;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);

    std::optional<Animation> m_transactionAnimation;
    std::optional<Animation> m_layoutAnimation;
    std::map<Node*, Animation> m_layoutScoped;
    // Nodes a change made under a repeating animation marked, with that animation: the next update
    // evaluates them with the animation scoped to them.
    std::vector<std::pair<std::weak_ptr<NodeObserver>, Animation>> m_repeatingChanges;

    struct TaskEntry {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::map<std::pair<Node*, std::string>, TaskEntry> m_tasks;
    std::vector<TaskEntry> m_retiredTasks;

    std::vector<Presentation> m_presentations;
    std::weak_ptr<NodeObserver> m_focused;
    FocusSource m_focusSource = FocusSource::program;
    std::weak_ptr<NodeObserver> m_pressed;
    std::weak_ptr<NodeObserver> m_dragging;
    // Drags that follow the pointer beside whatever took the press.
    std::vector<std::weak_ptr<NodeObserver>> m_simultaneous;
    // A high-priority drag took the press and has not yet moved far enough to begin.
    bool m_highPriorityPending = false;
    // A high-priority drag began: nothing else acts on this press.
    bool m_highPriorityTook = false;
    // Taps close in time (frame clock) and place on the same target count up.
    struct TapRun {
        std::weak_ptr<NodeObserver> target;
        Point point;
        double time = 0;
        int count = 0;
    };
    TapRun m_tapRun;
    std::vector<std::weak_ptr<NodeObserver>> m_hoverChain;
    Point m_hoverPoint;
    std::optional<std::string> m_pendingTooltip;
    std::optional<std::string> m_shownTooltip;
    std::optional<std::string> m_pressedTooltip;
    long long m_tooltipGeneration = 0;
    std::vector<Ghost> m_ghosts;
    std::vector<std::string> m_unknownSymbols;

    friend class Painter;
};

// The graph whose body or handlers are running on this thread, if any.
Graph* currentGraph();

// Makes a graph the current one on this thread while the scope lasts.
class GraphScope {
public:
    explicit GraphScope(Graph* graph);
    ~GraphScope();
    GraphScope(const GraphScope&) = delete;
    GraphScope& operator=(const GraphScope&) = delete;

private:
    Graph* m_saved;
};

} // namespace tarvik::views::detail
