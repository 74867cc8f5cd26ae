#include "TarvikViews/Navigation.hpp"

#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Internal/Controls/ControlLook.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/Toolbar.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace tarvik::views {

namespace {

// What the views inside one navigation stack tell it: the title of each screen, the destination
// for the path's entries and the screens pushed by items. Views write here as they are updated;
// a change that the bar or the screens show asks the stack to build its body again.
// A toolbar's items by where they stand along the bar.
struct ToolbarItems {
    std::vector<View> leading;
    std::vector<View> principal;
    std::vector<View> trailing;

    // The same views, as made by one build of the screen: a screen evaluated again with the same
    // toolbar hands over the very same views.
    bool sameViews(const ToolbarItems& other) const
    {
        const auto same = [](const std::vector<View>& a, const std::vector<View>& b) {
            return std::ranges::equal(a, b,
                                      [](const View& x, const View& y) { return x.primitive() == y.primitive(); });
        };
        return same(leading, other.leading) && same(principal, other.principal) && same(trailing, other.trailing);
    }
};

struct NavigationRegistry {
    struct Title {
        std::string owner;
        std::string text;
    };
    struct Toolbar {
        std::string owner;
        ToolbarItems items;
    };
    struct ItemScreen {
        std::string id;
        std::function<View()> content;
        std::function<void()> dismiss;
    };
    std::function<void(const std::string&)> push;
    std::function<void()> changed;
    std::map<std::string, Title> titles;                                         // by screen key
    std::map<std::string, Toolbar> toolbars;                                     // by screen key
    std::map<std::string, std::function<View(const std::string&)>> destinations; // by the giving view's place
    std::map<std::string, ItemScreen> itemScreens;                               // by the giving view's place

    void noteChange() const
    {
        if (changed)
            changed();
    }
};

// The registry of the nearest navigation stack; none outside a stack.
struct NavigationRegistryKey {
    using Value = std::shared_ptr<NavigationRegistry>;
    static Value defaultValue() { return nullptr; }
};

// The key of the stack's screen a view lies in.
struct NavigationScreenKey {
    using Value = std::string;
    static Value defaultValue() { return {}; }
};

// A screen that keeps its state while another covers it: covered, it takes no room and is not
// drawn, hit or seen by queries, but its nodes (and so their state) stay.
struct CoverablePrimitive final : detail::Primitive {
    View content;
    bool covered = false;
    const char* kind() const override { return "Screen"; }
    std::vector<detail::ChildSpec> children(detail::Node&) const override { return {{"content", content}}; }
    Size sizeThatFits(detail::Node& node, ProposedSize proposal) const override
    {
        return covered ? Size{} : Primitive::sizeThatFits(node, proposal);
    }
    void place(detail::Node& node, Rect frame) const override
    {
        if (!covered)
            Primitive::place(node, frame);
    }
    void draw(detail::Node& node, detail::Painter& painter) const override
    {
        if (!covered)
            Primitive::draw(node, painter);
    }
    bool allowsHitTesting(const detail::Node&) const override { return !covered; }
    bool showsChild(const detail::Node&, const detail::Node&, detail::QueryAudience) const override { return !covered; }
};

View coverable(View content, bool covered, std::string id)
{
    auto screen = std::make_shared<CoverablePrimitive>();
    screen->content = std::move(content);
    screen->covered = covered;
    return View(screen).id(std::move(id));
}

// Takes out of the stack's registry what `node` told it of its screen (its title or its toolbar),
// unless another node has told it since.
template <class Entry>
void forgetWhatItTold(detail::Node& node, std::map<std::string, Entry> NavigationRegistry::*told)
{
    auto registry = node.env.get<NavigationRegistryKey>();
    if (!registry)
        return;
    auto& entries = (*registry).*told;
    auto found = entries.find(node.env.get<NavigationScreenKey>());
    if (found == entries.end() || found->second.owner != node.path())
        return;
    entries.erase(found);
    registry->noteChange();
}

// Tells the stack the title of the screen it lies in.
struct NavigationTitlePrimitive final : detail::ContentWrapper {
    std::string title;
    const char* kind() const override { return "NavigationTitle"; }
    void didUpdate(detail::Node& node, const detail::Primitive*) const override
    {
        auto registry = node.env.get<NavigationRegistryKey>();
        if (!registry)
            return;
        auto& entry = registry->titles[node.env.get<NavigationScreenKey>()];
        NavigationRegistry::Title wanted{node.path(), title};
        if (entry.owner == wanted.owner && entry.text == wanted.text)
            return;
        entry = std::move(wanted);
        registry->noteChange();
    }
    void willDisappear(detail::Node& node) const override { forgetWhatItTold(node, &NavigationRegistry::titles); }
};

// Tells the stack the toolbar of the screen it lies in, which the stack shows in its bar beside
// the title. The items are views made afresh when the screen builds its toolbar again: each new
// set is shown, and the same set told again (the stack rebuilding its screens) changes nothing.
struct NavigationToolbarPrimitive final : detail::ContentWrapper {
    ToolbarItems items;
    const char* kind() const override { return "NavigationToolbar"; }
    void didUpdate(detail::Node& node, const detail::Primitive*) const override
    {
        auto registry = node.env.get<NavigationRegistryKey>();
        if (!registry)
            return;
        auto& entry = registry->toolbars[node.env.get<NavigationScreenKey>()];
        if (entry.owner == node.path() && entry.items.sameViews(items))
            return;
        entry = {node.path(), items};
        registry->noteChange();
    }
    void willDisappear(detail::Node& node) const override { forgetWhatItTold(node, &NavigationRegistry::toolbars); }
};

// A toolbar: inside a navigation stack its items join the stack's bar; elsewhere they stand on a
// bar of their own along the top.
struct ToolbarView {
    View content;
    ToolbarItems items;
    View body(ViewContext& context) const
    {
        if (context.env<NavigationRegistryKey>()) {
            auto told = std::make_shared<NavigationToolbarPrimitive>();
            told->items = items;
            return detail::wrapContent(content, told);
        }
        View ends = HStack({.spacing = 8},
                           {HStack({.spacing = 8}, items.leading), Spacer(), HStack({.spacing = 8}, items.trailing)});
        View bar = ZStack({HStack({.spacing = 8}, items.principal), ends})
                       .padding(EdgeInsets{0, 12, 0, 12})
                       .frame({.height = 38})
                       .background(detail::barBackground())
                       .buttonStyle(PlainButtonStyle{});
        return VStack({.spacing = 0}, {bar, Divider(), content.frame({.maxWidth = infinity, .maxHeight = infinity})});
    }
};

// Gives the stack the screens of its path's entries.
struct NavigationDestinationPrimitive final : detail::ContentWrapper {
    std::function<View(const std::string&)> destination;
    const char* kind() const override { return "NavigationDestination"; }
    void didUpdate(detail::Node& node, const detail::Primitive*) const override
    {
        auto registry = node.env.get<NavigationRegistryKey>();
        if (!registry)
            return;
        // A destination given again replaces the old one quietly: what it makes shows when the
        // stack next builds its screens.
        bool added = !registry->destinations.contains(node.path());
        registry->destinations[node.path()] = destination;
        if (added)
            registry->noteChange();
    }
    void willDisappear(detail::Node& node) const override
    {
        auto registry = node.env.get<NavigationRegistryKey>();
        if (registry && registry->destinations.erase(node.path()) > 0)
            registry->noteChange();
    }
};

// Pushes a screen over the stack while its item holds a value (`id`, none when it holds none).
struct NavigationItemPrimitive final : detail::ContentWrapper {
    std::optional<std::string> id;
    std::function<void()> dismiss;
    std::function<View()> makeContent;
    const char* kind() const override { return "NavigationItemDestination"; }
    void didUpdate(detail::Node& node, const detail::Primitive*) const override
    {
        auto registry = node.env.get<NavigationRegistryKey>();
        if (!registry)
            return;
        std::string owner = node.path();
        auto found = registry->itemScreens.find(owner);
        if (!id) {
            if (found != registry->itemScreens.end()) {
                registry->itemScreens.erase(found);
                registry->noteChange();
            }
            return;
        }
        bool sameScreen = found != registry->itemScreens.end() && found->second.id == *id;
        registry->itemScreens[owner] = {*id, makeContent, dismiss};
        if (!sameScreen)
            registry->noteChange();
    }
    void willDisappear(detail::Node& node) const override
    {
        auto registry = node.env.get<NavigationRegistryKey>();
        if (registry && registry->itemScreens.erase(node.path()) > 0)
            registry->noteChange();
    }
};

// Reads the item in a body, so that a change of the item (state or a tracked model) updates what
// the stack is told.
struct NavigationItemView {
    View content;
    std::function<std::optional<std::string>()> currentId;
    std::function<void()> dismiss;
    std::function<View()> makeContent;
    View body(ViewContext&) const
    {
        auto wrapper = std::make_shared<NavigationItemPrimitive>();
        wrapper->id = currentId();
        wrapper->dismiss = dismiss;
        wrapper->makeContent = makeContent;
        return detail::wrapContent(content, wrapper);
    }
};

struct NavigationStackView {
    std::optional<Binding<std::vector<std::string>>> path;
    View root;
    std::function<View(const std::string&)> destination;

    View body(ViewContext& context) const
    {
        Binding<std::vector<std::string>> stack = path ? *path : context.state<std::vector<std::string>>("path", {});
        auto registry =
            context.state<std::shared_ptr<NavigationRegistry>>("registry", std::make_shared<NavigationRegistry>())
                .get();
        Binding<int> revision = context.state<int>("revision", 0);
        registry->changed = [revision] { revision.set(revision.get() + 1); };
        registry->push = [stack](const std::string& value) {
            auto grown = stack.get();
            grown.push_back(value);
            stack.set(std::move(grown));
        };

        std::function<View(const std::string&)> makeScreen = destination;
        if (!makeScreen && !registry->destinations.empty())
            makeScreen = registry->destinations.begin()->second;
        std::vector<std::string> entries = stack.get();
        const auto& items = registry->itemScreens;
        const std::size_t pushedCount = entries.size() + items.size();

        // Every screen stays built under the one on top, so going back finds it as it was; the key
        // of a path screen holds its depth and value, so it keeps its state only while it stays at
        // its place in the path.
        std::vector<View> screens;
        std::string topKey = "root";
        auto addScreen = [&](View content, std::string key) {
            bool covered = screens.size() < pushedCount;
            topKey = key;
            screens.push_back(coverable(content.environment<NavigationScreenKey>(key), covered, key));
        };
        addScreen(root, "root");
        for (std::size_t depth = 0; depth < entries.size(); ++depth)
            addScreen(makeScreen ? makeScreen(entries[depth]) : View(),
                      std::to_string(depth + 1) + ":" + entries[depth]);
        for (const auto& [owner, item] : items)
            addScreen(item.content(), "item:" + owner + ":" + item.id);

        std::function<void()> back = [stack] {
            auto shrunk = stack.get();
            if (!shrunk.empty())
                shrunk.pop_back();
            stack.set(std::move(shrunk));
        };
        if (!items.empty())
            back = items.rbegin()->second.dismiss;
        auto titled = registry->titles.find(topKey);
        std::string title = titled == registry->titles.end() ? std::string() : titled->second.text;
        bool hasBar = pushedCount > 0 || !title.empty();
        View backControl = Button(back, HStack({.spacing = 2}, {SystemImage("chevron.left"), Text("Back")}))
                               .buttonStyle(PlainButtonStyle{})
                               .foregroundStyle(detail::accentColor(context.environment()))
                               .accessibilityLabel("Back");
        View titleText = Text(title)
                             .font(Font::system(13, Font::Weight::semibold))
                             .lineLimit(1)
                             .accessibilityAddTraits(AccessibilityTrait::isHeader);
        View bar;
        const auto toolbar = registry->toolbars.find(topKey);
        if (toolbar != registry->toolbars.end()) {
            hasBar = true;
            // One row: the way back and the leading items, the title (or the principal items) in
            // the middle, the trailing items at the end.
            const ToolbarItems& items = toolbar->second.items;
            View middle = items.principal.empty() ? If(!title.empty(), titleText)
                                                  : HStack({.spacing = 8}, items.principal);
            View ends = HStack({.spacing = 8}, {If(pushedCount > 0, backControl), HStack({.spacing = 8}, items.leading),
                                                Spacer(), HStack({.spacing = 8}, items.trailing)});
            bar = ZStack({middle, ends})
                      .padding(EdgeInsets{6, 12, 6, 12})
                      .frame({.minHeight = 38})
                      .background(detail::barBackground())
                      .buttonStyle(PlainButtonStyle{});
        } else {
            bar = HStack({.spacing = 12}, {If(pushedCount > 0, backControl), If(!title.empty(), titleText), Spacer()})
                      .padding(EdgeInsets{6, 10, 6, 10})
                      .frame({.minHeight = 32})
                      .background(detail::barBackground());
        }
        return VStack({.spacing = 0}, {If(hasBar, VStack({.spacing = 0}, {bar, Divider()})),
                                       ZStack(std::move(screens)).frame({.maxWidth = infinity, .maxHeight = infinity})})
            .environment<NavigationRegistryKey>(registry);
    }
};

struct BarBackgroundView {
    View body(ViewContext& context) const
    {
        const bool dark = context.environment().get<ColorSchemeKey>() == ColorScheme::dark;
        return View(dark ? Color::grey(0.17) : Color::grey(0.96));
    }
};

struct NavigationLinkView {
    View label;
    std::string value;
    View body(ViewContext& context) const
    {
        auto registry = context.env<NavigationRegistryKey>();
        auto pushed = value;
        return Button(
                   [registry, pushed] {
                       if (registry && registry->push)
                           registry->push(pushed);
                   },
                   label)
            .buttonStyle(PlainButtonStyle{});
    }
};

struct TabViewView {
    Binding<std::string> selection;
    std::vector<Tab> tabs;

    View body(ViewContext&) const
    {
        // Every tab stays built, so a tab chosen again shows what it showed when it was left.
        std::vector<View> items;
        std::vector<View> contents;
        std::string current = selection.get();
        for (const auto& tab : tabs) {
            // A phone's tab item: the symbol over a small title that stays on one line, so that the
            // bar still reads at the width of a phone shown in a card, where a title beside its symbol
            // would be left room for a letter a line.
            items.push_back(
                VStack({.spacing = 2}, {SystemImage(tab.systemImage),
                                        Text(tab.title).font(Font::system(11, Font::Weight::medium)).lineLimit(1)})
                    .tag(tab.value));
            contents.push_back(coverable(tab.content, tab.value != current, "tab:" + tab.value));
        }
        View bar = detail::pickerInPlace("", selection, items, PickerStyle::segmented);
        return VStack({.spacing = 0},
                      {bar.padding(EdgeInsets{8, 8, 8, 8}), Divider(),
                       ZStack(std::move(contents)).frame({.maxWidth = infinity, .maxHeight = infinity})});
    }
};

} // namespace

View detail::barBackground()
{
    return BarBackgroundView{};
}

View TabView(Binding<std::string> selection, std::vector<Tab> tabs)
{
    return TabViewView{std::move(selection), std::move(tabs)};
}

View NavigationStack(Binding<std::vector<std::string>> path, View root,
                     std::function<View(const std::string&)> destination)
{
    return NavigationStackView{std::move(path), std::move(root), std::move(destination)};
}

View NavigationStack(Binding<std::vector<std::string>> path, View root)
{
    return NavigationStackView{std::move(path), std::move(root), nullptr};
}

View NavigationStack(View root)
{
    return NavigationStackView{std::nullopt, std::move(root), nullptr};
}

View NavigationLink(View label, std::string value)
{
    return NavigationLinkView{std::move(label), std::move(value)};
}

View NavigationLink(std::string title, std::string value)
{
    return NavigationLink(Text(std::move(title)), std::move(value));
}

View View::toolbar(std::vector<ToolbarItem> items) const
{
    ToolbarItems sorted;
    for (ToolbarItem& item : items) {
        switch (item.placement) {
        case ToolbarItemPlacement::navigation:
        case ToolbarItemPlacement::cancellationAction: sorted.leading.push_back(std::move(item.content)); break;
        case ToolbarItemPlacement::principal: sorted.principal.push_back(std::move(item.content)); break;
        case ToolbarItemPlacement::automatic:
        case ToolbarItemPlacement::primaryAction:
        case ToolbarItemPlacement::confirmationAction: sorted.trailing.push_back(std::move(item.content)); break;
        }
    }
    return ToolbarView{*this, std::move(sorted)};
}

View View::navigationTitle(std::string title) const
{
    auto wrapper = std::make_shared<NavigationTitlePrimitive>();
    wrapper->title = std::move(title);
    return detail::wrapContent(*this, wrapper);
}

View View::navigationDestination(std::function<View(const std::string&)> destination) const
{
    auto wrapper = std::make_shared<NavigationDestinationPrimitive>();
    wrapper->destination = std::move(destination);
    return detail::wrapContent(*this, wrapper);
}

View View::withItemDestination(std::function<std::optional<std::string>()> currentId, std::function<void()> dismiss,
                               std::function<View()> content) const
{
    return NavigationItemView{*this, std::move(currentId), std::move(dismiss), std::move(content)};
}

} // namespace tarvik::views
