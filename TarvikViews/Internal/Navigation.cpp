#include "TarvikViews/Navigation.hpp"

#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Internal/ControlLook.hpp"
#include "TarvikViews/Internal/Graph.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace tarvik::views {

namespace {

// How the screens of the nearest navigation stack push a value; nothing outside a stack.
struct NavigationPushKey {
    using Value = std::function<void(const std::string&)>;
    static Value defaultValue() { return nullptr; }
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
    auto p = std::make_shared<CoverablePrimitive>();
    p->content = std::move(content);
    p->covered = covered;
    return View(p).id(std::move(id));
}

struct NavigationStackView {
    Binding<std::vector<std::string>> path;
    View root;
    std::function<View(const std::string&)> destination;

    View body(ViewContext& context) const
    {
        std::vector<std::string> entries = path.get();
        auto stack = path;
        auto push = [stack](const std::string& value) {
            auto grown = stack.get();
            grown.push_back(value);
            stack.set(std::move(grown));
        };
        auto pop = [stack] {
            auto shrunk = stack.get();
            if (!shrunk.empty())
                shrunk.pop_back();
            stack.set(std::move(shrunk));
        };
        // Every screen of the path stays built under the one on top, so going back finds it as it
        // was; its key holds its depth and value, so a screen keeps its state only while it stays
        // at its place in the path.
        std::vector<View> screens = {coverable(root, !entries.empty(), "root")};
        for (std::size_t i = 0; i < entries.size(); ++i)
            screens.push_back(
                coverable(destination(entries[i]), i + 1 < entries.size(), std::to_string(i + 1) + ":" + entries[i]));
        View bar = HStack({Button(pop, HStack({.spacing = 2}, {SystemImage("chevron.left"), Text("Back")}))
                               .buttonStyle(PlainButtonStyle{})
                               .foregroundStyle(detail::accentColor(context.environment()))
                               .accessibilityLabel("Back"),
                           Spacer()})
                       .padding(EdgeInsets{6, 10, 6, 10});
        return VStack({.spacing = 0}, {If(!entries.empty(), VStack({.spacing = 0}, {bar, Divider()})),
                                       ZStack(std::move(screens)).frame({.maxWidth = infinity, .maxHeight = infinity})})
            .environment<NavigationPushKey>(push);
    }
};

struct NavigationLinkView {
    View label;
    std::string value;
    View body(ViewContext& context) const
    {
        auto push = context.env<NavigationPushKey>();
        auto pushed = value;
        return Button(
                   [push, pushed] {
                       if (push)
                           push(pushed);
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
            items.push_back(Label(tab.title, tab.systemImage).tag(tab.value));
            contents.push_back(coverable(tab.content, tab.value != current, "tab:" + tab.value));
        }
        View bar = detail::pickerInPlace("", selection, items, PickerStyle::segmented);
        return VStack({.spacing = 0},
                      {bar.padding(EdgeInsets{8, 8, 8, 8}), Divider(),
                       ZStack(std::move(contents)).frame({.maxWidth = infinity, .maxHeight = infinity})});
    }
};

} // namespace

View TabView(Binding<std::string> selection, std::vector<Tab> tabs)
{
    return TabViewView{std::move(selection), std::move(tabs)};
}

View NavigationStack(Binding<std::vector<std::string>> path, View root,
                     std::function<View(const std::string&)> destination)
{
    return NavigationStackView{std::move(path), std::move(root), std::move(destination)};
}

View NavigationLink(View label, std::string value)
{
    return NavigationLinkView{std::move(label), std::move(value)};
}

View NavigationLink(std::string title, std::string value)
{
    return NavigationLink(Text(std::move(title)), std::move(value));
}

} // namespace tarvik::views
