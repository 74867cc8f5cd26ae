/*
 * Keeps a tree of nodes in step with a root View and drives its frames. Values read while a node
 * makes its children register an observer, and a later change marks that node dirty and asks for a
 * frame. update then evaluates dirty nodes, parents first, matches children to their old nodes by
 * key and runs the appearance callbacks; layout follows and places the root and the presentations.
 * Animated values live in channels on the nodes and are computed from the graph's time, which
 * advance moves forward. Nodes are referred to by raw pointers and observers, so removal has to
 * clear both.
 */
#include "TarvikViews/Internal/Graph/Graph.hpp"

#include "TarvikViews/Internal/Graph/PresentationFrames.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tarvik::views {

namespace detail {

namespace {
// Per thread, so reads made on another thread are not recorded for the evaluation running on this
// one.
thread_local std::shared_ptr<Observer> t_observer;
thread_local Graph* t_graph = nullptr;
// The least room left between an alert and the window's top and bottom edges.
constexpr double alertMargin = 20;
} // namespace

// Remembers the graph that was current, so scopes nest, and must end in the reverse order of their
// making.
GraphScope::GraphScope(Graph* graph) : m_saved(t_graph)
{
    t_graph = graph;
}
GraphScope::~GraphScope()
{
    t_graph = m_saved;
}

Observer* currentObserver()
{
    return t_observer.get();
}
std::shared_ptr<Observer> currentObserverHandle()
{
    return t_observer;
}
Graph* currentGraph()
{
    return t_graph;
}

// The old observer is moved into m_saved and moved back at the end, so a nested evaluation records
// its own reads and the outer one then carries on with its own.
ObserverScope::ObserverScope(std::shared_ptr<Observer> observer) : m_saved(std::move(t_observer))
{
    t_observer = std::move(observer);
}
ObserverScope::~ObserverScope()
{
    t_observer = std::move(m_saved);
}

} // namespace detail

namespace {

// One counter serves the registrars together, so two of them do not share a number and a replaced
// registrar differs from the one before it. Relaxed order is enough because the number itself is
// what must be unique; it publishes no other data.
std::uint64_t nextRevision()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

ObservationRegistrar::ObservationRegistrar() : m_revision(nextRevision())
{}

void ObservationRegistrar::access() const
{
    auto& current = detail::t_observer;
    if (!current)
        return;
    // Looks at the last entry alone, which catches repeated reads in a row cheaply. Reads
    // alternating between two observers still add duplicates; for nodes these cost little, since
    // update skips one already evaluated.
    if (!m_observers.empty() && m_observers.back().lock() == current)
        return;
    // Views re-register on every evaluation; drop the expired ones as the list grows.
    if (m_observers.size() >= 32 && (m_observers.size() & (m_observers.size() - 1)) == 0) {
        // The mask test holds at powers of two, so the sweep runs at 32, 64, 128 and so on: 64 &
        // 63 is 0, but 65 & 64 is 64. This keeps its cost small per registration.
        std::erase_if(m_observers, [](const auto& weak) { return weak.expired(); });
    }
    m_observers.push_back(current);
}

void ObservationRegistrar::notify() const
{
    m_revision = nextRevision();
    // Registrations last for one notification. The list is taken out first, so an observer that
    // reads the value again while being told lands in the fresh list and does not disturb this
    // loop.
    auto observers = std::move(m_observers);
    m_observers.clear();
    for (auto& weak : observers) {
        if (auto observer = weak.lock())
            observer->invalidate();
    }
}

namespace detail {

// ---- nodes ----

void NodeObserver::invalidate()
{
    // The pointer is null once the node is destroyed or, for an evaluation's token, once a later
    // evaluation has replaced it.
    if (node)
        node->graph.markDirty(*node);
}

Node::Node(Graph& owner, Node* parentNode, std::string nodeKey)
    : graph(owner),
      parent(parentNode),
      key(std::move(nodeKey)),
      depth(parentNode ? parentNode->depth + 1 : 0),
      observer(std::make_shared<NodeObserver>())
{
    observer->node = this;
}

Node::~Node()
{
    // Registrars and queues may still refer to these observers after the node is gone; clearing
    // the pointers turns a late call into nothing.
    observer->node = nullptr;
    if (evaluation)
        evaluation->node = nullptr;
}

std::string Node::path() const
{
    return parent ? parent->path() + "/" + key : key;
}

// ---- graph ----

namespace {
MonotonicClock::TimePoint frameClockPoint(double seconds)
{
    return MonotonicClock::TimePoint{} +
           std::chrono::round<MonotonicClock::TimePoint::duration>(std::chrono::duration<double>(seconds));
}
} // namespace

Graph::Graph(View root, EnvironmentValues environment, MainQueue* queue)
    : m_rootView(std::move(root)), m_environment(std::move(environment)), m_queue(queue)
{
    // Without a queue from the caller the graph owns a manual clock, and its timers then come due
    // through advance instead of real time.
    if (!m_queue) {
        m_ownClock = std::make_unique<ManualMonotonicClock>();
        m_ownQueue = std::make_unique<MainQueue>(*m_ownClock);
        m_queue = m_ownQueue.get();
    }
    // A graph on its own manual clock (test and image hosts) dates its frames from the reference
    // date, so that what it draws never depends on when it runs.
    m_dateOrigin = m_ownClock ? tarvik::Date{} : tarvik::SystemClock::shared().now();
}

Graph::~Graph()
{
    // Asks the running tasks to stop before joining one, so they wind down side by side. Clearing
    // the maps then joins them, since destroying a jthread waits for it, and this happens while
    // the nodes still exist.
    for (auto& [key, task] : m_tasks)
        task.thread.request_stop();
    m_tasks.clear();
    m_retiredTasks.clear();
    m_ghosts.clear();
    m_presentations.clear();
    m_root.reset();
}

void Graph::setRoot(View root)
{
    // Before the first update there is no root node to mark; update makes it from the stored view.
    m_rootView = std::move(root);
    if (m_root)
        markDirty(*m_root);
}

void Graph::setEnvironment(EnvironmentValues environment)
{
    m_environment = std::move(environment);
    if (m_root)
        markDirty(*m_root);
}

void Graph::markDirty(Node& node)
{
    node.needsEvaluation = true;
    const Transaction& transaction = currentTransaction();
    const bool animates = transaction.animation && !transaction.disablesAnimations;
    if (animates && transaction.animation->repeatsForever()) {
        // A repeating animation moves only what its own change touched, and only from the next
        // update on: as the animation of the whole update it would set every other change made in
        // that update repeating as well, down to the growth of the view that brought it on screen.
        m_repeatingChanges.emplace_back(node.observer, *transaction.animation);
    } else {
        // The same node may be queued twice; update drops the repeat through needsEvaluation.
        m_dirty.push_back(node.observer);
        // The latest animated change sets the animation of the whole update, and a change without
        // one leaves it in place.
        if (animates)
            m_transactionAnimation = transaction.animation;
    }
    requestFrame();
}

void Graph::requestFrame()
{
    if (m_frameRequested)
        return;
    // Set before the callback, so requests made from inside it return at once. One call is made
    // until update clears the flag.
    m_frameRequested = true;
    if (onNeedsFrame)
        onNeedsFrame();
}

void Graph::requestLayout()
{
    m_layoutRequested = true;
    requestFrame();
}

void Graph::update()
{
    GraphScope scope(this);
    m_frameRequested = false;
    // The first update goes on even with nothing dirty, because the root has still to be made.
    if (m_root && m_dirty.empty() && m_repeatingChanges.empty())
        return;
    // The animation of this change stays in effect until the next change, so that the frames
    // drawn after it start the moves it asked for.
    m_layoutAnimation = std::exchange(m_transactionAnimation, std::nullopt);
    m_layoutScoped.clear();
    // Runs after the scoped animations of the last update are cleared and before evaluation, so
    // didUpdate finds the repeating animation on the node that changed. Nodes removed since then
    // are passed over.
    for (auto& [weak, animation] : std::exchange(m_repeatingChanges, {})) {
        if (auto observer = weak.lock(); observer && observer->node) {
            registerScopedAnimation(*observer->node, animation);
            m_dirty.push_back(weak);
        }
    }
    m_updating = true;
    if (!m_root) {
        m_root = std::make_unique<Node>(*this, nullptr, "root");
        m_root->depth = 0;
        reconcile(*m_root, m_rootView.primitive(), m_environment);
        // Only queued here; the appearance callbacks run at the end of the first pass, when the
        // tree is complete.
        queueAppear(*m_root);
    }
    // Appearance callbacks and evaluations may dirty further nodes, so passes repeat until none
    // are left. The limit ends views that keep changing one another; what remains dirty waits for
    // the next update.
    for (int pass = 0; pass < 64; ++pass) {
        for (auto& [weak, animation] : std::exchange(m_repeatingChanges, {})) {
            if (auto observer = weak.lock(); observer && observer->node)
                registerScopedAnimation(*observer->node, animation);
        }
        auto dirty = std::exchange(m_dirty, {});
        std::vector<Node*> nodes;
        for (auto& weak : dirty) {
            if (auto observer = weak.lock(); observer && observer->node && observer->node->needsEvaluation)
                nodes.push_back(observer->node);
        }
        // Parents come first because evaluating one may evaluate or remove its dirty children. A
        // child handled that way is skipped below instead of being evaluated twice.
        std::sort(nodes.begin(), nodes.end(), [](Node* left, Node* right) { return left->depth < right->depth; });
        // The raw pointers may dangle as soon as one node is reconciled, so the loop goes through
        // weak observers and checks again before each node.
        std::vector<std::weak_ptr<NodeObserver>> alive;
        for (Node* dirtyNode : nodes)
            alive.push_back(dirtyNode->observer);
        for (auto& weak : alive) {
            auto observer = weak.lock();
            if (!observer || !observer->node || !observer->node->needsEvaluation)
                continue;
            Node& dirtyNode = *observer->node;
            // The root takes the stored view and environment, which setRoot and setEnvironment may
            // have replaced; other nodes are evaluated again with what they already hold.
            if (&dirtyNode == m_root.get())
                reconcile(dirtyNode, m_rootView.primitive(), m_environment);
            else
                reconcile(dirtyNode, dirtyNode.desc, dirtyNode.env);
        }
        runLifecycleQueue();
        // An animated change made during this pass, as in an appearance callback, supplies the
        // animation if the update began without one.
        if (m_transactionAnimation && !m_layoutAnimation)
            m_layoutAnimation = m_transactionAnimation;
        m_transactionAnimation.reset();
        if (m_dirty.empty())
            break;
    }
    m_updating = false;
    m_frameRequested = false;
}

void Graph::layout(Size size)
{
    GraphScope scope(this);
    m_size = size;
    m_layoutRequested = false;
    // Drops the removed nodes whose exit move has ended or whose parent has gone; until then they
    // stay in m_ghosts.
    std::erase_if(m_ghosts, [this](const Ghost& ghost) {
        auto it = ghost.node->channels.find("transition.remove");
        return !ghost.parent || it == ghost.node->channels.end() ||
               it->second.animation.isFinished(m_now - it->second.start, it->second.velocity);
    });
    if (!m_root)
        return;
    // The root takes the size it asks for and is centred: 600 wide in a window of 800 starts at
    // 100.
    Size fitted = m_root->sizeThatFits({size.width, size.height});
    const Rect rootFrame{(size.width - fitted.width) / 2, (size.height - fitted.height) / 2, fitted.width,
                         fitted.height};
    // Lazy rows outside any scroll view follow the root's frame, in the layers presented above it too.
    placingInsideMoved = !m_root->placed || !(m_root->frame == rootFrame);
    m_root->place(rootFrame);
    for (auto& presentation : m_presentations) {
        Node* content = presentation.content;
        if (!content)
            continue;
        Rect frame;
        switch (presentation.kind) {
        // Offers a width of 260 and the window's height less both margins, 560 in a window 600
        // high. The max keeps the offer from going negative in a window under 40 high.
        case Presentation::Kind::alert: {
            // Kept inside the window, however long its message.
            Size alertSize = content->sizeThatFits({260.0, std::max(0.0, size.height - 2 * alertMargin)});
            frame = {(size.width - alertSize.width) / 2, (size.height - alertSize.height) / 2, alertSize.width,
                     alertSize.height};
            break;
        }
        case Presentation::Kind::sheet:
            // Read afresh on each layout and stored first, because sheetFrame is given the
            // presentation that holds them.
            presentation.options = collectPresentationOptions(*content);
            frame = sheetFrame(presentation, *content, size);
            break;
        case Presentation::Kind::popover:
        case Presentation::Kind::menu: frame = popoverFrame(presentation, *content, size); break;
        }
        presentation.frame = frame;
        content->place(frame);
    }
    placingInsideMoved = false;
    runLifecycleQueue();
}

void Graph::reconcile(Node& node, const std::shared_ptr<const Primitive>& desc, const EnvironmentValues& env)
{
    // Holds the old description alive, since didUpdate receives it as a plain pointer after the
    // node has let go of it. desc and env may refer to the node's own fields, as they do from
    // update.
    auto previous = node.desc;
    node.desc = desc;
    node.env = env;
    node.needsRedraw = true;
    node.childEnv = desc->childEnvironment(node, env);
    // Cleared before the node's code runs, so a change made during the evaluation marks it dirty
    // again and is not lost.
    node.needsEvaluation = false;
    desc->didUpdate(node, previous.get());
    // What a node's children are may depend on observed values it reads while making them (a
    // composite's body, a sheet's flag, a row of a list): each evaluation records its reads afresh,
    // so a change to any of them evaluates this node again, and reads of an earlier evaluation no
    // longer count.
    std::vector<ChildSpec> specs;
    {
        auto token = std::make_shared<NodeObserver>();
        token->node = &node;
        if (node.evaluation)
            node.evaluation->node = nullptr;
        // The node keeps the token alive, because registrars hold it weakly; without this the
        // recorded reads would expire when the scope ends.
        node.evaluation = token;
        ObserverScope scope(std::move(token));
        specs = desc->children(node);
    }
    // Done after the scope has closed, so reads made while evaluating the children are not counted
    // as this node's own.
    reconcileChildren(node, std::move(specs));
    node.invalidateLayout();
}

void Graph::reconcileChildren(Node& node, std::vector<ChildSpec> specs)
{
    reconcileList(node, node.children, std::move(specs));
}

namespace {

// A key given to more than one child names each one after the first apart: the second "k" becomes
// "k#2", the third "k#3". Repeats are rare: short lists, the most common by far, are looked over
// pairwise without a table.
void nameRepeatedKeysApart(std::vector<ChildSpec>& specs)
{
    // At 16 children the pairwise search makes at most 120 comparisons.
    constexpr std::size_t pairwiseUpTo = 16;
    bool repeated = false;
    if (specs.size() <= pairwiseUpTo) {
        for (std::size_t i = 1; i < specs.size() && !repeated; ++i)
            for (std::size_t j = 0; j < i && !repeated; ++j)
                repeated = specs[j].key == specs[i].key;
    } else {
        std::unordered_set<std::string_view> seen;
        seen.reserve(specs.size());
        for (std::size_t i = 0; i < specs.size() && !repeated; ++i)
            repeated = !seen.insert(specs[i].key).second;
    }
    if (!repeated)
        return;
    // Copies the keys, unlike the set above, because the keys are edited while the table is in
    // use.
    std::unordered_map<std::string, int> seen;
    for (auto& spec : specs)
        if (const int occurrence = ++seen[spec.key]; occurrence > 1)
            spec.key += "#" + std::to_string(occurrence);
}

bool sameKeysInOrder(const std::vector<std::unique_ptr<Node>>& list, const std::vector<ChildSpec>& specs)
{
    return std::equal(list.begin(), list.end(), specs.begin(), specs.end(),
                      [](const std::unique_ptr<Node>& child, const ChildSpec& spec) { return child->key == spec.key; });
}

} // namespace

void Graph::reconcileList(Node& node, std::vector<std::unique_ptr<Node>>& list, std::vector<ChildSpec> specs)
{
    nameRepeatedKeysApart(specs);
    // Most lists keep their children as they were, or are new: neither needs the children looked
    // up by key.
    if (list.empty() || sameKeysInOrder(list, specs)) {
        // Either the old list was empty, or its length and order match the specs, so the same
        // index names the same child.
        std::vector<std::unique_ptr<Node>> kept = std::exchange(list, {});
        list.reserve(specs.size());
        for (std::size_t index = 0; index < specs.size(); ++index)
            materialize(node, list, specs[index], kept.empty() ? nullptr : std::move(kept[index]));
        return;
    }
    // Each child kept with its place in the old order.
    std::unordered_map<std::string_view, std::pair<std::size_t, std::unique_ptr<Node>>> old;
    old.reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index) {
        // The view points into the node's own key. The node stays where it is on the heap while
        // its owner moves, so the view remains valid as long as the node lives.
        const std::string_view key = list[index]->key;
        old.emplace(key, std::pair(index, std::move(list[index])));
    }
    list.clear();
    list.reserve(specs.size());
    // Finds children whose order changed. Old places 0, 1, 2 now met as 0, 2, 1 count as
    // reordered, since 1 is below 2; places 0, 2 do not, as a removal keeps the rest in order.
    std::size_t reusedUpTo = 0;
    bool reordered = false;
    for (const auto& spec : specs) {
        std::unique_ptr<Node> reuse;
        if (auto it = old.find(spec.key); it != old.end()) {
            reordered = reordered || it->second.first < reusedUpTo;
            reusedUpTo = it->second.first;
            reuse = std::move(it->second.second);
            old.erase(it);
        }
        materialize(node, list, spec, std::move(reuse));
    }
    // Values published inside moved children now merge in another order.
    if (reordered)
        ++preferenceGeneration;
    // What is left has no spec any more. It is retired after the new children are in place, in no
    // set order.
    for (auto& [key, kept] : old)
        retire(std::move(kept.second));
}

Node& Graph::materialize(Node& parent, std::vector<std::unique_ptr<Node>>& into, const ChildSpec& spec,
                         std::unique_ptr<Node> reuse)
{
    const auto& desc = spec.view.primitive();
    if (reuse) {
        Node& reused = *reuse;
        into.push_back(std::move(reuse));
        // A reused child is left alone, with its whole subtree, when its description is the same
        // or equivalent, it is not dirty and its environment still shares storage with the
        // parent's. If one of these fails, it is evaluated.
        bool same = reused.desc && (reused.desc == desc || reused.desc->equivalent(*desc));
        if (!same || reused.needsEvaluation || !reused.env.sameStorage(parent.childEnv))
            reconcile(reused, desc, parent.childEnv);
        return reused;
    }
    auto created = std::make_unique<Node>(*this, &parent, spec.key);
    Node& fresh = *created;
    into.push_back(std::move(created));
    // Comes before the first evaluation, so whatever it puts on the node is there when the
    // children are made.
    if (adoptState)
        adoptState(fresh);
    reconcile(fresh, desc, parent.childEnv);
    // Evaluating the node has already queued its descendants, so didAppear reaches new children
    // before their parent.
    queueAppear(fresh);
    return fresh;
}

void Graph::queueAppear(Node& node)
{
    m_appearQueue.push_back(node.observer);
}

void Graph::retire(std::unique_ptr<Node> node)
{
    // The views count as gone from here on, even if the node is kept a while for its exit move.
    disappear(*node);
    Node* parent = node->parent;
    // The kind is compared as a std::string, since comparing two char pointers would compare
    // addresses.
    bool hasTransition = node->channels.count("transition.insert") || node->desc->kind() == std::string("Transition");
    if (hasTransition && parent) {
        // Asks from the parent, because disappear has just erased the node's own scoped animation.
        // Without an animation the node is destroyed at once.
        if (auto anim = animationFor(*parent)) {
            AnimatedChannel channel;
            channel.from = 1;
            channel.to = 0;
            channel.start = m_now;
            channel.animation = *anim;
            channel.active = true;
            node->channels["transition.remove"] = channel;
            // Read before the node is moved into the ghost.
            Rect frame = node->frame;
            m_ghosts.push_back(Ghost{std::move(node), parent, frame});
            requestFrame();
            return;
        }
    }
    node.reset();
}

void Graph::disappear(Node& node)
{
    // Goes depth first, so children are told before their parent. willDisappear is sent to nodes
    // that had appeared, which keeps the two callbacks paired.
    for (auto& child : node.children)
        disappear(*child);
    for (auto& child : node.presented)
        disappear(*child);
    if (node.appeared)
        node.desc->willDisappear(node);
    node.appeared = false;
    // From here on the graph lets go of what it keeps under this node's address: tasks,
    // presentations, focus, scoped animations and ghosts' parents. A new table keyed by node needs
    // clearing here as well, or it would be left with a dangling pointer.
    cancelTasks(node);
    clearPresentation(node, Presentation::Kind::sheet);
    clearPresentation(node, Presentation::Kind::popover);
    clearPresentation(node, Presentation::Kind::alert);
    clearPresentation(node, Presentation::Kind::menu);
    detachFocus(node);
    m_layoutScoped.erase(&node);
    for (auto& ghost : m_ghosts) {
        if (ghost.parent == &node)
            ghost.parent = nullptr;
    }
}

void Graph::detachFocus(Node& node)
{
    auto focusedObserver = m_focused.lock();
    if (focusedObserver && focusedObserver->node == &node)
        m_focused.reset();
    auto pressedObserver = m_pressed.lock();
    if (pressedObserver && pressedObserver->node == &node)
        m_pressed.reset();
    auto draggingObserver = m_dragging.lock();
    if (draggingObserver && draggingObserver->node == &node)
        m_dragging.reset();
}

void Graph::runLifecycleQueue()
{
    // Callbacks may queue more callbacks, which go into fresh lists and run in the next round.
    // After 16 rounds the rest stays queued for the next call.
    for (int round = 0; round < 16 && (!m_appearQueue.empty() || !m_afterUpdate.empty()); ++round) {
        auto appear = std::exchange(m_appearQueue, {});
        for (auto& weak : appear) {
            auto observer = weak.lock();
            if (!observer || !observer->node || observer->node->appeared)
                continue;
            observer->node->appeared = true;
            observer->node->desc->didAppear(*observer->node);
        }
        // Runs once the appearances of this round are done, so these actions find the new nodes
        // already appeared.
        auto after = std::exchange(m_afterUpdate, {});
        for (auto& action : after)
            action();
    }
}

// ---- time ----

void Graph::advance(double seconds)
{
    double target = m_now + seconds;
    if (m_ownClock) {
        // Timers fire in due order, each seeing the clock at its own due time. The tolerance
        // absorbs the rounding between seconds and the clock's ticks.
        const auto end = frameClockPoint(target) + std::chrono::microseconds(1);
        // The next deadline is read again after each run, so a timer set by a callback still fires
        // if it falls within this step. Advancing from 1.0 by 0.5 with a timer due at 1.2 runs it
        // at 1.2 and then ends at 1.5.
        for (auto due = m_queue->nextTimerDeadline(); due && *due <= end; due = m_queue->nextTimerDeadline()) {
            if (*due > m_ownClock->now())
                m_ownClock->advance(*due - m_ownClock->now());
            // An overdue timer does not pull the time backwards.
            m_now = std::max(m_now, std::chrono::duration<double>(*due - MonotonicClock::TimePoint{}).count());
            GraphScope scope(this);
            m_queue->runDueTimers();
        }
        if (frameClockPoint(target) > m_ownClock->now())
            m_ownClock->advance(frameClockPoint(target) - m_ownClock->now());
    }
    m_now = target;
    if (isAnimating())
        requestFrame();
}

void Graph::schedule(double delay, std::function<void()> action)
{
    std::erase_if(m_timers, [](const MainQueue::Timer& timer) { return !timer.isActive(); });
    // A negative delay counts as zero.
    const auto wait = std::chrono::round<MainQueue::Duration>(std::chrono::duration<double>(std::max(delay, 0.0)));
    m_timers.push_back(m_queue->after(wait, [this, action = std::move(action)] {
        // The action runs later, outside the scope of the code that scheduled it, so the current
        // graph is set again.
        GraphScope scope(this);
        action();
    }));
}

bool Graph::runPending()
{
    bool ran = false;
    GraphScope scope(this);
    // Jobs may post further jobs; the rounds go on until a pass finds none, or up to 64.
    for (int round = 0; round < 64; ++round) {
        const std::size_t count = m_queue->drain() + m_queue->runDueTimers();
        if (count == 0)
            break;
        ran = true;
    }
    // Only finished tasks are dropped, because destroying a thread joins it and a running one
    // would hold up the caller.
    std::erase_if(m_retiredTasks, [](const TaskEntry& task) { return task.done->load(); });
    return ran;
}

std::function<void(std::function<void()>)> Graph::poster() const
{
    // Checked when the job is run, not when it is posted: a job that reaches the queue after the
    // graph has gone is dropped.
    std::weak_ptr<const bool> alive = m_alive;
    return [post = m_queue->poster(), alive](std::function<void()> job) {
        post([alive, job = std::move(job)] {
            if (alive.lock())
                job();
        });
    };
}

bool Graph::waitForPosted(std::chrono::milliseconds timeout)
{
    GraphScope scope(this);
    return m_queue->waitAndDrain(timeout) > 0;
}

bool Graph::isAnimating() const
{
    bool any = false;
    std::function<void(const Node&)> visit = [&](const Node& visited) {
        if (any)
            return;
        for (auto& [name, c] : visited.channels) {
            // A channel stays flagged as active until it is next read after its end, so the time
            // has to be checked too.
            if (c.active && !c.animation.isFinished(m_now - c.start, c.velocity)) {
                any = true;
                return;
            }
        }
        for (auto& child : visited.children)
            visit(*child);
        for (auto& child : visited.presented)
            visit(*child);
    };
    if (m_root)
        visit(*m_root);
    // Removed nodes are no longer in the tree, yet their exit moves still need frames.
    for (auto& ghost : m_ghosts) {
        if (ghost.node)
            visit(*ghost.node);
    }
    return any;
}

// ---- animation ----

std::optional<Animation> Graph::animationFor(const Node& node) const
{
    // The nearest scoped animation on the way up wins; the animation of the update is the
    // fallback.
    for (const Node* ancestor = &node; ancestor; ancestor = ancestor->parent) {
        if (auto it = m_layoutScoped.find(const_cast<Node*>(ancestor)); it != m_layoutScoped.end())
            return it->second;
    }
    return m_layoutAnimation;
}

void Graph::noteTransactionAnimation(const Animation& animation)
{
    m_transactionAnimation = animation;
}

void Graph::registerScopedAnimation(Node& node, const Animation& animation)
{
    m_layoutScoped[&node] = animation;
}

double AnimatedChannel::value(double now) const
{
    if (!active)
        return to;
    double progress = animation.progress(now - start, velocity);
    // Going from 10 to 20 at a progress of 0.25 gives 12.5.
    return from + (to - from) * progress;
}

double AnimatedChannel::velocityAt(double now) const
{
    if (!active)
        return 0;
    // The animation's velocity is in fractions of the distance, so it is scaled by the distance to
    // give units of the value.
    return animation.velocity(now - start, velocity) * (to - from);
}

double Node::animated(const std::string& name, double target, std::optional<double> previous)
{
    auto it = channels.find(name);
    if (it == channels.end()) {
        AnimatedChannel channel;
        // A first reading starts at its target and so does not move, unless the caller gives a
        // previous value to move from.
        channel.from = channel.to = previous.value_or(target);
        it = channels.emplace(name, channel).first;
    }
    AnimatedChannel& channel = it->second;
    double now = graph.now();
    // Compared with the old target, not the value shown, so reading the channel on each frame does
    // not restart its move.
    if (channel.to != target) {
        if (auto anim = graph.animationFor(*this)) {
            // Value and velocity are taken before the fields they depend on are overwritten, so a
            // redirected move continues from where it is.
            double current = channel.value(now);
            double currentVelocity = channel.velocityAt(now);
            channel.from = current;
            channel.to = target;
            channel.start = now;
            channel.animation = *anim;
            // Turned into fractions of the new distance. A value at 40 moving by 30 a second and
            // sent back to 10 has 30 / (10 - 40) = -1, so it first runs on away from its target.
            // With no distance left the division is avoided.
            channel.velocity = (target != current) ? currentVelocity / (target - current) : 0;
            channel.active = true;
            graph.requestFrame();
        } else {
            channel.from = channel.to = target;
            channel.active = false;
        }
    }
    // Ends on the exact target instead of the last computed value.
    if (channel.active && channel.animation.isFinished(now - channel.start, channel.velocity)) {
        channel.active = false;
        return channel.to;
    }
    return channel.value(now);
}

void Node::dropArrivedFrame()
{
    static const std::array<std::string, 4> frameChannels{"x", "y", "w", "h"};
    // The horizontal channel stands for the four here; they are erased together or, while one
    // still moves, kept together.
    if (!channels.count("x"))
        return;
    const double now = graph.now();
    bool wasMoving = false;
    for (const std::string& name : frameChannels) {
        const auto found = channels.find(name);
        if (found == channels.end() || !found->second.active)
            continue;
        if (!found->second.animation.isFinished(now - found->second.start, found->second.velocity))
            return;
        wasMoving = true;
    }
    for (const std::string& name : frameChannels)
        channels.erase(name);
    // An emptied table keeps its buckets; a fresh one holds none.
    if (channels.empty())
        std::unordered_map<std::string, AnimatedChannel>().swap(channels);
    // A move that has just ended needs one more drawing at the final frame.
    needsRedraw = needsRedraw || wasMoving;
}

// ---- tasks ----

void Graph::startTask(Node& node, const std::string& slot, std::function<void(std::stop_token)> work)
{
    auto key = std::make_pair(&node, slot);
    if (auto it = m_tasks.find(key); it != m_tasks.end()) {
        it->second.thread.request_stop();
        // The replaced task is set aside, since destroying its thread here would wait for it to
        // finish; runPending drops it once done.
        m_retiredTasks.push_back(std::move(it->second));
        m_tasks.erase(it);
    }
    // Shared with the thread, because the entry that holds it may move between containers while
    // the work runs.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([work = std::move(work), done](std::stop_token st) {
        work(st);
        done->store(true);
    });
    m_tasks.emplace(key, TaskEntry{std::move(thread), done});
}

// Asks the tasks to stop without waiting, so one may run on for a while after its node has
// disappeared.
void Graph::cancelTasks(Node& node)
{
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if (it->first.first == &node) {
            it->second.thread.request_stop();
            m_retiredTasks.push_back(std::move(it->second));
            it = m_tasks.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- presentations ----

void Graph::setPresentation(Node& anchor, Presentation::Kind kind, Node* content, std::function<void()> dismiss)
{
    // An anchor has at most one presentation of a kind. Updating it in place keeps its position in
    // the list along with its frame and options.
    for (auto& presentation : m_presentations) {
        if (presentation.anchor == &anchor && presentation.kind == kind) {
            presentation.content = content;
            presentation.dismiss = std::move(dismiss);
            return;
        }
    }
    m_presentations.push_back(Presentation{kind, &anchor, content, std::move(dismiss), {}});
}

void Graph::clearPresentation(Node& anchor, Presentation::Kind kind)
{
    std::erase_if(m_presentations, [&](const Presentation& presentation) {
        return presentation.anchor == &anchor && presentation.kind == kind;
    });
}

} // namespace detail
} // namespace tarvik::views

namespace tarvik::views {

detail::StateSlotData& ViewContext::stateSlot(std::string_view name) const
{
    // Made on first use and kept on the node, so state outlives single evaluations. The owner is
    // the node's lasting observer, not an evaluation's token, which the next evaluation detaches.
    auto& slot = m_node.state[std::string(name)];
    if (!slot.owner)
        slot.owner = m_node.observer;
    return slot;
}

const EnvironmentValues& ViewContext::environment() const
{
    return m_node.env;
}

void ViewContext::post(std::function<void()> action) const
{
    poster()(std::move(action));
}

std::function<void(std::function<void()>)> ViewContext::poster() const
{
    return m_node.graph.poster();
}

void ViewContext::schedule(double seconds, std::function<void()> action) const
{
    m_node.graph.schedule(seconds, std::move(action));
}

std::function<void(double, std::function<void()>)> ViewContext::scheduler() const
{
    // Captures the graph and not this context, so the function can be used after the context has
    // gone, for as long as the graph lives.
    detail::Graph* graph = &m_node.graph;
    return [graph](double seconds, std::function<void()> action) { graph->schedule(seconds, std::move(action)); };
}

double ViewContext::now() const
{
    return m_node.graph.now();
}

tarvik::Date ViewContext::frameDate() const
{
    return m_node.graph.frameDate();
}

} // namespace tarvik::views
