#include "TarvikViews/Internal/Desktop/AccessibilityExport.hpp"

#include "TarvikViews/AccessibilityActions.hpp"

#include "TarvikViews/Internal/Graph/Primitives.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <map>

namespace tarvik::views::detail {

namespace {

const char* const graphProperty = "tarvikAccessibleGraph";

bool hasTrait(const AccessibilityDescription& description, AccessibilityTrait trait)
{
    return std::find(description.traits.begin(), description.traits.end(), trait) != description.traits.end();
}

std::vector<Node*> elementsOf(Graph& graph)
{
    return graph.root() ? accessibilityElements(*graph.root()) : std::vector<Node*>{};
}

// The elements `container` holds directly (the window's own when it is null), in reading order.
std::vector<Node*> elementsIn(Graph& graph, Node* container)
{
    std::vector<Node*> held = elementsOf(graph);
    std::erase_if(held, [&](Node* element) { return accessibilityContainerOf(*element) != container; });
    return held;
}

// The interface the window gives `node`'s element, and the graph it shows; defined with the window's.
QAccessibleInterface* exportedInterface(QWindow* window, Node& node);

// What a screen reader says after an element's name and role. The desktop's accessibility bus
// carries no value text (only numbers), so an element's value goes first, then its hint; a
// toggle's value is its checked state already.
std::string spokenDescription(const AccessibilityDescription& description)
{
    std::string spoken;
    if (description.value && !description.value->empty() && !hasTrait(description, AccessibilityTrait::isToggle))
        spoken = *description.value;
    if (description.hint && !description.hint->empty())
        spoken += (spoken.empty() ? "" : ". ") + *description.hint;
    return spoken;
}

// The text an element shows when it has no label: its own, or that of the views inside it.
std::string shownText(Node& node)
{
    if (auto text = node.desc->text(node))
        return *text;
    for (auto& child : node.children) {
        if (std::string text = shownText(*child); !text.empty())
            return text;
    }
    return {};
}

// The first of an element's children whose frame holds the point, in screen coordinates.
QAccessibleInterface* childContaining(const QAccessibleInterface& parent, int globalX, int globalY)
{
    for (int i = 0, count = parent.childCount(); i < count; ++i) {
        QAccessibleInterface* element = parent.child(i);
        if (element && element->rect().contains(globalX, globalY))
            return element;
    }
    return nullptr;
}

class ElementAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ElementAccessible(QWindow* window, Node& node) : m_window(window), m_node(node.observer) {}

    bool isValid() const override { return m_window && node() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_window; }
    QAccessibleInterface* parent() const override
    {
        Node* element = node();
        Node* container = element ? accessibilityContainerOf(*element) : nullptr;
        return container ? exportedInterface(m_window, *container) : QAccessible::queryAccessibleInterface(m_window);
    }
    // A container holds the elements inside it; any other element holds none.
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<Node*> held = children();
        if (index < 0 || index >= int(held.size()))
            return nullptr;
        return exportedInterface(m_window, *held[std::size_t(index)]);
    }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<Node*> held = children();
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (exportedInterface(m_window, *held[i]) == child)
                return int(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int globalX, int globalY) const override
    {
        return childContaining(*this, globalX, globalY);
    }

    QString text(QAccessible::Text kind) const override
    {
        Node* element = node();
        if (!element)
            return {};
        const AccessibilityDescription description = describeAccessibility(*element);
        switch (kind) {
        // A container without a label has no name: the texts inside it are its elements' names.
        case QAccessible::Name:
            return QString::fromStdString(
                description.label.value_or(isAccessibilityContainer(*element) ? std::string() : shownText(*element)));
        case QAccessible::Value: return QString::fromStdString(description.value.value_or(""));
        case QAccessible::Description: return QString::fromStdString(spokenDescription(description));
        case QAccessible::Help: return QString::fromStdString(description.hint.value_or(""));
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        Node* element = node();
        if (!element || !m_window)
            return {};
        const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
        return QRectF(origin.x() + element->frame.x, origin.y() + element->frame.y, element->frame.width,
                      element->frame.height)
            .toAlignedRect();
    }

    QAccessible::Role role() const override
    {
        Node* element = node();
        if (!element)
            return QAccessible::NoRole;
        const AccessibilityDescription description = describeAccessibility(*element);
        if (hasTrait(description, AccessibilityTrait::isToggle))
            return QAccessible::CheckBox;
        // A container that also takes a tap is still read as the group of what it holds.
        if (hasTrait(description, AccessibilityTrait::isButton) ||
            (accessibilityActionTarget(*element) && !isAccessibilityContainer(*element)))
            return QAccessible::Button;
        if (hasTrait(description, AccessibilityTrait::isHeader))
            return QAccessible::Heading;
        if (hasTrait(description, AccessibilityTrait::isImage))
            return QAccessible::Graphic;
        if (isAccessibilityContainer(*element))
            return QAccessible::Grouping;
        return QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        Node* element = node();
        if (!element) {
            state.invalid = true;
            return state;
        }
        const AccessibilityDescription description = describeAccessibility(*element);
        // A disabled modifier sits around the control: ask the node that acts.
        Node* target = accessibilityActionTarget(*element);
        state.disabled = !(target ? target : element)->isEnabled();
        state.selected = hasTrait(description, AccessibilityTrait::isSelected);
        // The desktop's nearest word for content that keeps changing: its picture is being redrawn.
        state.busy = hasTrait(description, AccessibilityTrait::updatesFrequently);
        if (hasTrait(description, AccessibilityTrait::isToggle)) {
            state.checkable = true;
            state.checked = description.value == "on";
        }
        state.focusable = element->graph.focused() != nullptr &&
                          &accessibilityElementOf(*element->graph.focused()) == element;
        state.focused = state.focusable;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        Node* element = node();
        if (!element)
            return {};
        QStringList names;
        if (accessibilityActionTarget(*element))
            names.push_back(role() == QAccessible::CheckBox ? toggleAction() : pressAction());
        for (const std::string& name : describeAccessibility(*element).actions)
            names.push_back(QString::fromStdString(name));
        if (offersAccessibilityEscape(*element))
            names.push_back(escapeActionName());
        if (accessibilityAdjustmentOf(*element)) {
            names.push_back(increaseAction());
            names.push_back(decreaseAction());
        }
        return names;
    }
    // The action runs on the next turn of the event loop, as a pressed widget's click does: the
    // assistive technology's call is answered at once, even when the action opens a modal dialog
    // that waits for the person, who may answer it through that same technology.
    void doAction(const QString& name) override
    {
        if (!node() || !actionNames().contains(name))
            return;
        QObject* context = m_window ? static_cast<QObject*>(m_window) : QCoreApplication::instance();
        QMetaObject::invokeMethod(
            context, [node = m_node, window = QPointer<QWindow>(m_window), name] { perform(node, window, name); },
            Qt::QueuedConnection);
    }
    // What AT-SPI clients know the escape gesture by.
    static QString escapeActionName() { return QStringLiteral("escape"); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    static void perform(const std::weak_ptr<NodeObserver>& node, const QPointer<QWindow>& window, const QString& name)
    {
        const auto observer = node.lock();
        Node* element = observer ? observer->node : nullptr;
        if (!element)
            return;
        if (name == pressAction() || name == toggleAction()) {
            if (Node* target = accessibilityActionTarget(*element))
                element->graph.activate(*target);
        } else if (name == escapeActionName()) {
            performAccessibilityEscape(*element);
        } else if (name == increaseAction() || name == decreaseAction()) {
            // The element may have stopped being adjustable since the call.
            if (const auto adjust = accessibilityAdjustmentOf(*element))
                adjust(name == increaseAction() ? AccessibilityAdjustment::increment
                                                : AccessibilityAdjustment::decrement);
        } else {
            performAccessibilityAction(*element, name.toStdString());
        }
        // The action may have rebuilt the views without this element, or closed the window.
        if (const auto still = node.lock(); still && still->node)
            still->node->graph.requestFrame();
        if (window)
            window->requestUpdate();
    }
    Node* node() const
    {
        auto observer = m_node.lock();
        return observer ? observer->node : nullptr;
    }
    std::vector<Node*> children() const
    {
        Node* element = node();
        if (!element || !isAccessibilityContainer(*element))
            return {};
        return elementsIn(element->graph, element);
    }

    QWindow* m_window;
    std::weak_ptr<NodeObserver> m_node;
};

class WindowAccessible final : public QAccessibleInterface {
public:
    explicit WindowAccessible(QWindow* window) : m_window(window) {}
    ~WindowAccessible() override
    {
        for (const auto& entry : m_interfaces)
            QAccessible::deleteAccessibleInterface(entry.second.second);
    }
    WindowAccessible(const WindowAccessible&) = delete;
    WindowAccessible& operator=(const WindowAccessible&) = delete;

    bool isValid() const override { return m_window != nullptr; }
    QObject* object() const override { return m_window; }
    QWindow* window() const override { return m_window; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    int childCount() const override { return int(topElements().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<Node*> all = topElements();
        if (index < 0 || index >= int(all.size()))
            return nullptr;
        return interfaceFor(*all[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<Node*> all = topElements();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (interfaceFor(*all[i]) == child)
                return int(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int globalX, int globalY) const override
    {
        return childContaining(*this, globalX, globalY);
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name && m_window ? m_window->title() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return m_window ? m_window->geometry() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.active = m_window && m_window->isActive();
        return state;
    }

    // Assistive technologies keep what they have read and update it from events, so every frame
    // tells them which elements changed their name, description (value and hint) or state, and
    // whether the set of elements changed.
    void announceChanges()
    {
        std::erase_if(m_announced, [](const auto& entry) { return entry.second.observer.expired(); });
        std::vector<const NodeObserver*> order;
        std::map<const NodeObserver*, AnnouncedElement> announced;
        for (Node* node : elements()) {
            QAccessibleInterface* element = interfaceFor(*node);
            AnnouncedElement current = announcedElement(*node, *element);
            if (auto before = m_announced.find(node->observer.get()); before != m_announced.end())
                announceDifferences(*element, before->second, current);
            order.push_back(node->observer.get());
            announced.emplace(node->observer.get(), std::move(current));
        }
        m_announced = std::move(announced);
        if (order != m_announcedOrder) {
            m_announcedOrder = std::move(order);
            QAccessibleEvent event(m_window, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    struct AnnouncedElement {
        std::weak_ptr<NodeObserver> observer;
        QString name;
        QString description;
        QAccessible::State state;
    };

    static AnnouncedElement announcedElement(Node& node, QAccessibleInterface& element)
    {
        return {node.observer, element.text(QAccessible::Name), element.text(QAccessible::Description),
                element.state()};
    }

    static void announceDifferences(QAccessibleInterface& element, const AnnouncedElement& before,
                                    const AnnouncedElement& now)
    {
        if (before.name != now.name) {
            QAccessibleEvent event(&element, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        if (before.description != now.description) {
            QAccessibleEvent event(&element, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
        QAccessible::State changed;
        changed.checked = before.state.checked != now.state.checked;
        changed.disabled = before.state.disabled != now.state.disabled;
        changed.selected = before.state.selected != now.state.selected;
        changed.focused = before.state.focused != now.state.focused;
        if (changed != QAccessible::State()) {
            QAccessibleStateChangeEvent event(&element, changed);
            QAccessible::updateAccessibility(&event);
        }
    }

    Graph* graph() const
    {
        return m_window ? static_cast<Graph*>(m_window->property(graphProperty).value<void*>()) : nullptr;
    }
    std::vector<Node*> elements() const
    {
        Graph* shownGraph = graph();
        return shownGraph ? elementsOf(*shownGraph) : std::vector<Node*>{};
    }
    // The elements the window holds itself: those no container holds.
    std::vector<Node*> topElements() const
    {
        Graph* shownGraph = graph();
        return shownGraph ? elementsIn(*shownGraph, nullptr) : std::vector<Node*>{};
    }

public:
    // One interface per element for as long as the element lives, as assistive technologies
    // hold on to the identities they are given.
    QAccessibleInterface* interfaceFor(Node& node) const
    {
        std::erase_if(m_interfaces, [](const auto& entry) {
            if (!entry.second.first.expired())
                return false;
            QAccessible::deleteAccessibleInterface(entry.second.second);
            return true;
        });
        auto found = m_interfaces.find(node.observer.get());
        if (found != m_interfaces.end())
            return QAccessible::accessibleInterface(found->second.second);
        auto* element = new ElementAccessible(m_window, node);
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(element);
        m_interfaces[node.observer.get()] = {node.observer, id};
        // What the element shows as it is handed out is what the next frame's changes are told against.
        m_announced.emplace(node.observer.get(), announcedElement(node, *element));
        return element;
    }

private:
    QWindow* m_window;
    mutable std::map<const NodeObserver*, std::pair<std::weak_ptr<NodeObserver>, QAccessible::Id>> m_interfaces;
    mutable std::map<const NodeObserver*, AnnouncedElement> m_announced;
    std::vector<const NodeObserver*> m_announcedOrder;
};

QAccessibleInterface* exportedInterface(QWindow* window, Node& node)
{
    auto* exported = dynamic_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(window));
    return exported ? exported->interfaceFor(node) : nullptr;
}

QAccessibleInterface* windowFactory(const QString&, QObject* object)
{
    auto* window = qobject_cast<QWindow*>(object);
    if (!window || !window->property(graphProperty).isValid())
        return nullptr;
    return new WindowAccessible(window);
}

} // namespace

void exportAccessibility(QWindow& window, Graph& graph)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    (void)installed;
    window.setProperty(graphProperty, QVariant::fromValue(static_cast<void*>(&graph)));
}

void accessibilityChanged(QWindow& window)
{
    if (!QAccessible::isActive())
        return;
    if (auto* exported = dynamic_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(&window)))
        exported->announceChanges();
}

} // namespace tarvik::views::detail
