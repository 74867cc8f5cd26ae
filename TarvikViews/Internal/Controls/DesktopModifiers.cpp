#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Internal/Controls/ControlLook.hpp"
#include "TarvikViews/Internal/Controls/DesktopEvents.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/Toolbar.hpp"

#include <QString>

#include <algorithm>

namespace tarvik::views {

bool KeyboardShortcut::matches(const KeyPress& press) const
{
    if (press.key != key || press.modifiers.command != modifiers.command ||
        press.modifiers.control != modifiers.control || press.modifiers.option != modifiers.option)
        return false;
    // Shift is part of a letter's shortcut only when asked for; other characters carry it in
    // the character itself ("?" is Shift-/).
    if (key != Key::character)
        return press.modifiers.shift == modifiers.shift;
    const QString pressed = QString::fromStdString(press.characters).toLower();
    const QString wanted = QString::fromStdString(character).toLower();
    if (pressed != wanted)
        return false;
    const bool letter = wanted.size() == 1 && wanted.front().isLetter();
    return !letter || press.modifiers.shift == modifiers.shift;
}

namespace detail {

namespace {

struct ShortcutPrimitive final : ContentWrapper {
    KeyboardShortcut shortcut{Key::character};
    const char* kind() const override { return "KeyboardShortcut"; }
};

Node* firstIn(Node& scope, const std::function<bool(Node&)>& wanted)
{
    Node* found = nullptr;
    forEachNode(scope, [&](Node& node) {
        if (!found && wanted(node))
            found = &node;
    });
    return found;
}

// Opens the menu at a point of the view (pointer) or at the view itself (keyboard). The Menu key
// and Shift-F10 open it when the view, or a view inside it, has focus.
struct ContextMenuPrimitive final : ContentWrapper {
    std::function<void(Point, bool fromKeyboard)> open;
    const char* kind() const override { return "ContextMenu"; }
    KeyPressResult keyPress(Node& node, const KeyPress& press) const override
    {
        if (!isContextMenuKey(press))
            return KeyPressResult::ignored;
        openAtView(node);
        return KeyPressResult::handled;
    }
    // Hangs below the view's leading edge, as a menu opened from a button does.
    void openAtView(const Node& node) const { open({0, node.frame.height}, true); }
};

// An item of a context menu that can be chosen: its place among the choosable items.
struct ContextMenuItemPrimitive final : ContentWrapper {
    int index = 0;
    const char* kind() const override { return "ContextMenuItem"; }
};

struct ContextMenuFocus {
    std::weak_ptr<NodeObserver> before;
};

// The menu as the keyboard works it: opened from the keyboard it takes focus (and gives it back
// when it closes); the up and down arrows move the highlight through the choosable items, Return
// chooses the highlighted one and Escape closes the menu.
struct ContextMenuKeyboardPrimitive final : ContentWrapper {
    Binding<int> highlighted = Binding<int>::constant(-1);
    Binding<bool> isOpen = Binding<bool>::constant(false);
    int itemCount = 0;
    bool takesFocus = false;
    const char* kind() const override { return "ContextMenuKeyboard"; }
    bool acceptsFocus(const Node&) const override { return takesFocus; }
    bool takesTabFocus(const Node&) const override { return false; }
    void didAppear(Node& node) const override
    {
        if (!takesFocus)
            return;
        Graph& graph = node.graph;
        Node* before = graph.focused();
        node.extra<ContextMenuFocus>().before = before ? before->observer : std::weak_ptr<NodeObserver>{};
        graph.setFocus(&node, Graph::FocusSource::keyboard);
    }
    void willDisappear(Node& node) const override
    {
        Graph& graph = node.graph;
        if (graph.focused() != &node)
            return;
        auto before = node.extra<ContextMenuFocus>().before.lock();
        graph.setFocus(before ? before->node : nullptr, Graph::FocusSource::keyboard);
    }
    KeyPressResult keyPress(Node& node, const KeyPress& press) const override
    {
        switch (press.key) {
        case Key::downArrow:
        case Key::upArrow: {
            if (itemCount == 0)
                return KeyPressResult::handled;
            const int current = highlighted.get();
            if (current < 0)
                highlighted.set(press.key == Key::downArrow ? 0 : itemCount - 1);
            else
                highlighted.set(std::clamp(current + (press.key == Key::downArrow ? 1 : -1), 0, itemCount - 1));
            return KeyPressResult::handled;
        }
        case Key::returnKey: {
            const int current = highlighted.get();
            Node* item = firstIn(node, [current](Node& candidate) {
                auto* marker = dynamic_cast<const ContextMenuItemPrimitive*>(candidate.desc.get());
                return marker && marker->index == current;
            });
            Node* target = item ? firstIn(*item, [](Node& candidate) { return candidate.desc->isTapTarget(candidate); })
                                : nullptr;
            if (target)
                node.graph.activate(*target);
            return KeyPressResult::handled;
        }
        case Key::escape: isOpen.set(false); return KeyPressResult::handled;
        default: return KeyPressResult::ignored;
        }
    }
};

// A context menu's items, each choosable one marked with its place and the highlighted one drawn
// in the desktop's selection look.
View contextMenuContent(const std::vector<View>& items, Binding<bool> isOpen, Binding<int> highlighted, bool takesFocus,
                        Color accent)
{
    std::vector<View> marked;
    int itemCount = 0;
    for (auto& spec : expand(items)) {
        if (std::string(spec.view.primitive() ? spec.view.primitive()->kind() : "") == "Divider") {
            marked.push_back(spec.view.id(spec.key));
            continue;
        }
        View item = spec.view.frame({.maxWidth = infinity, .alignment = Alignment::leading});
        if (itemCount == highlighted.get())
            item = item.foregroundStyle(Color::white)
                       .background(RoundedRectangle(4).fill(accent).padding(EdgeInsets{-2, -4, -2, -4}));
        auto marker = std::make_shared<ContextMenuItemPrimitive>();
        marker->index = itemCount++;
        marked.push_back(wrapContent(item, marker).id(spec.key));
    }
    auto keyboard = std::make_shared<ContextMenuKeyboardPrimitive>();
    keyboard->highlighted = highlighted;
    keyboard->isOpen = isOpen;
    keyboard->itemCount = itemCount;
    keyboard->takesFocus = takesFocus;
    return wrapContent(menuContent(marked, isOpen), keyboard);
}

// A view with a context menu; the menu hangs from an empty anchor placed where the click was. The
// anchor is there only while the menu is open: a list of thousands of rows with menus builds none.
struct ContextMenuView {
    View content;
    std::function<std::vector<View>()> makeItems;
    View body(ViewContext& context) const
    {
        Binding<bool> isOpen = context.state<bool>("open", false);
        Binding<Point> at = context.state<Point>("at", {});
        Binding<bool> fromKeyboard = context.state<bool>("fromKeyboard", false);
        Binding<int> highlighted = context.state<int>("highlighted", -1);
        auto primitive = std::make_shared<ContextMenuPrimitive>();
        primitive->open = [isOpen, at, fromKeyboard, highlighted](Point point, bool keyboard) {
            at.set(point);
            fromKeyboard.set(keyboard);
            // From the keyboard the first item is highlighted at once, ready for Return.
            highlighted.set(keyboard ? 0 : -1);
            isOpen.set(true);
        };
        // The content keeps its place below the overlay whether the menu is open or not.
        if (!isOpen.get())
            return wrapContent(content.overlay(EmptyView(), Alignment::topLeading), primitive);
        // The menu is built only while it is shown, not at every update of the view it belongs to.
        const bool takesFocus = fromKeyboard.get();
        const Color accent = accentColor(context.environment());
        View anchor = presentationView(
            View(Color::clear).frame({.width = 0, .height = 0}), Presentation::Kind::menu,
            [isOpen] { return isOpen.get(); }, nullptr, [isOpen] { isOpen.set(false); },
            [makeItems = makeItems, isOpen, highlighted, takesFocus, accent] {
                return contextMenuContent(makeItems(), isOpen, highlighted, takesFocus, accent);
            });
        Point point = at.get();
        return wrapContent(
            content.overlay(anchor.offset(point.x, point.y).allowsHitTesting(false), Alignment::topLeading), primitive);
    }
};

template <class P>
const P* as(const Node& node)
{
    return dynamic_cast<const P*>(node.desc.get());
}

// The nodes keyboard shortcuts are looked for in: a sheet or alert in front keeps the window's
// own shortcuts from acting behind it.
Node* shortcutScope(Graph& graph)
{
    auto& presentations = graph.presentations();
    for (auto it = presentations.rbegin(); it != presentations.rend(); ++it) {
        if (it->content && (it->kind == Presentation::Kind::sheet || it->kind == Presentation::Kind::alert))
            return it->content;
    }
    return graph.root();
}

} // namespace

bool performKeyboardShortcut(Graph& graph, const KeyPress& press)
{
    Node* scope = shortcutScope(graph);
    if (!scope)
        return false;
    Node* owner = firstIn(*scope, [&](Node& node) {
        const ShortcutPrimitive* shortcut = as<ShortcutPrimitive>(node);
        return shortcut && node.isEnabled() && shortcut->shortcut.matches(press);
    });
    if (!owner)
        return false;
    Node* target = firstIn(*owner, [](Node& node) { return node.desc->isTapTarget(node); });
    if (!target)
        return false;
    graph.activate(*target);
    return true;
}

bool isContextMenuKey(const KeyPress& press)
{
    const KeyModifiers& held = press.modifiers;
    if (held.command || held.control || held.option)
        return false;
    return (press.key == Key::menu && !held.shift) || (press.key == Key::f10 && held.shift);
}

bool openContextMenuWithin(Node& scope)
{
    Node* owner = firstIn(scope, [](Node& node) { return as<ContextMenuPrimitive>(node) && node.isEnabled(); });
    if (!owner)
        return false;
    as<ContextMenuPrimitive>(*owner)->openAtView(*owner);
    return true;
}

bool openContextMenu(Graph& graph, Point point)
{
    for (Node* node = graph.hitTest(point); node; node = node->parent) {
        const ContextMenuPrimitive* menu = as<ContextMenuPrimitive>(*node);
        if (menu && node->isEnabled()) {
            menu->open({point.x - node->frame.x, point.y - node->frame.y}, false);
            return true;
        }
    }
    return false;
}

} // namespace detail

View View::keyboardShortcut(KeyboardShortcut shortcut) const
{
    auto primitive = std::make_shared<detail::ShortcutPrimitive>();
    primitive->shortcut = std::move(shortcut);
    return detail::wrapContent(*this, primitive);
}

View View::contextMenu(std::vector<View> items) const
{
    return detail::ContextMenuView{*this, [items = std::move(items)] { return items; }};
}

View View::contextMenu(std::function<std::vector<View>()> makeItems) const
{
    return detail::ContextMenuView{*this, std::move(makeItems)};
}

View View::confirmationDialog(std::string title, Binding<bool> isPresented, std::vector<AlertButton> actions,
                              std::string message, Visibility titleVisibility) const
{
    const bool hasCancel = std::any_of(actions.begin(), actions.end(),
                                       [](const AlertButton& button) { return button.role == ButtonRole::cancel; });
    if (!hasCancel)
        actions.push_back({"Cancel", ButtonRole::cancel, {}});
    // The cancel choice comes last; a dismissal without a choice (Escape) performs it.
    std::stable_partition(actions.begin(), actions.end(),
                          [](const AlertButton& button) { return button.role != ButtonRole::cancel; });
    std::function<void()> cancel = actions.back().action;
    auto dismiss = [isPresented, cancel] {
        isPresented.set(false);
        if (cancel)
            cancel();
    };
    auto content = [title, message, titleVisibility, actions, isPresented] {
        std::vector<View> rows;
        if (titleVisibility != Visibility::hidden)
            rows.push_back(Text(title).font(Font::system(13, Font::Weight::bold)));
        if (!message.empty())
            rows.push_back(Text(message).font(Font::system(11)));
        for (const AlertButton& choice : actions) {
            auto action = choice.action;
            View label = Text(choice.label).frame({.maxWidth = infinity});
            if (choice.role == ButtonRole::destructive)
                label = label.foregroundStyle(Color::red);
            rows.push_back(Button(
                               [isPresented, action] {
                                   isPresented.set(false);
                                   if (action)
                                       action();
                               },
                               label)
                               .buttonStyle(BorderedButtonStyle{}));
        }
        return VStack({.spacing = 8}, std::move(rows))
            .multilineTextAlignment(TextAlignment::center)
            .padding(16)
            .frame({.width = 260});
    };
    return detail::presentationView(
        *this, detail::Presentation::Kind::alert, [isPresented] { return isPresented.get(); }, nullptr, dismiss,
        content);
}

} // namespace tarvik::views
