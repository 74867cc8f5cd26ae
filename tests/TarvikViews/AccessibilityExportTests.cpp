/*
 * Puts small view trees into a window and reads them back through Qt's accessibility interfaces,
 * the way a screen reader would: names, roles, values, states, parents and actions. The tests
 * update and lay out the view graph themselves before they ask for anything. An action requested
 * through Qt is carried out later from the event loop, so a test processes events and then
 * refreshes the graph before it looks at the result. One test uses a test host instead and checks
 * the framework's own flat list of elements, from which the same screen is exported as a tree in
 * the test after it.
 */
#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarvik::views;

namespace {

// A screen with one of several kinds of element: a heading, a toggle, a button with hint and
// value, a hidden text and a disabled button. The hidden text must not be exported, while the
// disabled button must be, marked as disabled.
struct SettingsScreen {
    View body(ViewContext& context) const
    {
        auto dark = context.state<bool>("dark", false);
        // The count lives in the view's state and is read when body runs, so a press shows up in
        // the value after the next update: "0 saved" becomes "1 saved".
        auto saves = context.state<int>("saves", 0);
        return VStack({Text("Appearance").accessibilityAddTraits(AccessibilityTrait::isHeader),
                       Toggle("Dark mode", dark),
                       Button("Save", [saves] { saves.set(saves.get() + 1); })
                           .accessibilityHint("Keeps the settings")
                           .accessibilityValue(std::to_string(saves.get()) + " saved"),
                       Text("Decoration").accessibilityHidden(), Button("Later", [] {}).disabled(true)});
    }
};

// One element with a named action and steps inside a view that closes on the escape gesture, its
// value showing what each did.
struct LevelScreen {
    View body(ViewContext& context) const
    {
        auto level = context.state<int>("level", 0);
        auto escaped = context.state<bool>("escaped", false);
        View element = accessibilityAdjustableAction(
                           Text("Level").accessibilityAction("Reset", [level] { level.set(0); }),
                           [level](AccessibilityAdjustment step) {
                               // Whatever is not an increment counts as a step down. There are no
                               // limits, so the level can go below zero.
                               level.set(level.get() + (step == AccessibilityAdjustment::increment ? 1 : -1));
                           })
                           .accessibilityValue(std::to_string(level.get()) + (escaped.get() ? " escaped" : ""));
        // The escape action is set on the surrounding stack, not on the element, but it is offered
        // among the element's own actions.
        return VStack({std::move(element)}).accessibilityEscapeAction([escaped] { escaped.set(true); });
    }
};

// Looks through the direct children and returns the first one whose name matches exactly, or null
// if there is none. The result belongs to Qt's accessibility layer and must not be deleted.
QAccessibleInterface* childNamed(QAccessibleInterface& window, const QString& name)
{
    for (int i = 0; i < window.childCount(); ++i) {
        if (QAccessibleInterface* child = window.child(i); child && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

} // namespace

TEST(AccessibilityExport, TheWindowShowsItsElementsToAssistiveTechnologies)
{
    WindowHost window(SettingsScreen{}, {.title = "Settings", .defaultSize = {400, 300}, .minimumSize = {400, 300}});
    // Update comes first, as layout works on the views it has built. The size is the one the
    // window was given.
    window.graph().update();
    window.graph().layout({400, 300});

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.window());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role(), QAccessible::Window);
    EXPECT_EQ(root->text(QAccessible::Name), "Settings");

    std::vector<std::pair<QString, QAccessible::Role>> children;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        ASSERT_NE(child, nullptr);
        // The tree has to agree in both directions: a child names the window as its parent, and
        // the window finds that child at the index it was fetched from.
        EXPECT_EQ(child->parent(), root);
        EXPECT_EQ(root->indexOfChild(child), i);
        children.emplace_back(child->text(QAccessible::Name), child->role());
    }
    // Reading order; the hidden decoration is left out and a button's title is the button.
    const std::vector<std::pair<QString, QAccessible::Role>> expected{{"Appearance", QAccessible::Heading},
                                                                      {"Dark mode", QAccessible::CheckBox},
                                                                      {"Save", QAccessible::Button},
                                                                      {"Later", QAccessible::Button}};
    EXPECT_EQ(children, expected);

    QAccessibleInterface* save = childNamed(*root, "Save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(QAccessible::Value), "0 saved");
    EXPECT_EQ(save->text(QAccessible::Help), "Keeps the settings");
    // The bus carries no value text, so screen readers hear the value with the hint.
    EXPECT_EQ(save->text(QAccessible::Description), "0 saved. Keeps the settings");
    // With neither a hint nor a value the description stays empty; no separator is left behind.
    EXPECT_EQ(childNamed(*root, "Dark mode")->text(QAccessible::Description), "");
    EXPECT_TRUE(childNamed(*root, "Later")->state().disabled);
    EXPECT_FALSE(save->state().disabled);
}

TEST(AccessibilityExport, ActionsPerformedByAssistiveTechnologiesReachTheViews)
{
    WindowHost window(SettingsScreen{}, {.title = "Settings", .defaultSize = {400, 300}, .minimumSize = {400, 300}});
    // Run after each action: the state has changed by then, but the exported values follow once
    // the views are built and laid out again.
    auto refresh = [&] {
        window.graph().update();
        window.graph().layout({400, 300});
    };
    refresh();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.window());
    QAccessibleInterface* toggle = childNamed(*root, "Dark mode");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->state().checked);
    ASSERT_NE(toggle->actionInterface(), nullptr);
    // The whole list is compared, so a toggle offers toggling and no separate press.
    EXPECT_EQ(toggle->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The request has just been queued at this point; processing events is what lets the toggle's
    // action run.
    QCoreApplication::processEvents();
    refresh();
    EXPECT_TRUE(toggle->state().checked);
    // The same element keeps its identity across the change.
    EXPECT_EQ(childNamed(*root, "Dark mode"), toggle);

    QAccessibleInterface* save = childNamed(*root, "Save");
    save->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    refresh();
    // The interface fetched before the press is read again, so it must report current values and
    // not those from when it was fetched.
    EXPECT_EQ(save->text(QAccessible::Value), "1 saved");

    // A heading has nothing to perform.
    EXPECT_TRUE(childNamed(*root, "Appearance")->actionInterface()->actionNames().isEmpty());
}

TEST(AccessibilityExport, NamedActionsEscapeAndStepsAreOfferedAndPerformed)
{
    WindowHost window(LevelScreen{}, {.title = "Level", .defaultSize = {400, 300}, .minimumSize = {400, 300}});
    auto refresh = [&] {
        window.graph().update();
        window.graph().layout({400, 300});
    };
    refresh();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.window());
    QAccessibleInterface* level = childNamed(*root, "Level");
    ASSERT_NE(level, nullptr);
    QAccessibleActionInterface* actions = level->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The order is part of the check: the named action, then escape, then the two steps.
    EXPECT_EQ(actions->actionNames(), (QStringList{"Reset", "escape", QAccessibleActionInterface::increaseAction(),
                                                   QAccessibleActionInterface::decreaseAction()}));

    // The steps build on each other, starting from 0: up to 1, up to 2, down to 1, reset to 0.
    // Escape leaves the level alone and adds its word, and a name nobody offers changes nothing.
    const std::pair<QString, QString> steps[] = {{QAccessibleActionInterface::increaseAction(), "1"},
                                                 {QAccessibleActionInterface::increaseAction(), "2"},
                                                 {QAccessibleActionInterface::decreaseAction(), "1"},
                                                 {"Reset", "0"},
                                                 {"escape", "0 escaped"},
                                                 {"Unknown", "0 escaped"}};
    for (const auto& [action, value] : steps) {
        actions->doAction(action);
        QCoreApplication::processEvents();
        refresh();
        EXPECT_EQ(level->text(QAccessible::Value), value) << action.toStdString();
    }
}

namespace {

// A past-chat row read as one element, a button whose content is combined, a labelled combined
// block, and a block of two buttons that holds them as separate elements though it takes a tap.
struct ChildrenScreen {
    // Shared between the test and the views' closures, so the log stays alive as long as either
    // still uses it. Entries show which actions ran and in what order.
    std::shared_ptr<std::vector<std::string>> done;

    View body(ViewContext&) const
    {
        // The closures capture this local copy of the pointer and not the view itself, which may
        // be gone by the time an action runs.
        const auto log = done;
        // Mixes all the ways a child can contribute: the icon and "Draft" are hidden and drop out,
        // "2m" is read by its label, and the other texts stand for themselves. Joined with commas,
        // that gives "Weekly plan, two minutes ago, Pin".
        View row = accessibilityElementCombiningChildren(
            HStack({SystemImage("pin.fill").accessibilityHidden(true), Text("Weekly plan"),
                    Text("2m").accessibilityLabel("two minutes ago"), Text("Draft").accessibilityHidden(true),
                    Text("Pin").accessibilityAction("Pin", [log] { log->push_back("pin"); })}));
        View open = Button([log] { log->push_back("open"); },
                           accessibilityElementCombiningChildren(HStack({Text("Open"), Text("Report")})));
        // A label set on the combined block replaces the joined texts completely and is not added
        // to them.
        View account = accessibilityElementCombiningChildren(VStack({Text("Ada"), Text("ada@example.com")}))
                           .accessibilityLabel("Account, Ada");
        // The block also takes a tap of its own, which must not make it speak for its buttons.
        View block = accessibilityElementContainingChildren(
            VStack({Button("Chats", [log] { log->push_back("chats"); }), Button("Design", [] {})})
                .contentShape(Rectangle())
                .onTapGesture([log] { log->push_back("block"); }));
        return VStack({std::move(row), std::move(open), std::move(account), std::move(block), Text("Footer")});
    }
};

// Takes the label, or the element's own text, or an empty string. The container and the two
// buttons inside it have neither, so they all appear as empty entries and must be told apart by
// position.
std::vector<std::string> childrenLabelsOf(const std::vector<Element>& elements)
{
    std::vector<std::string> labels;
    for (const Element& element : elements)
        labels.push_back(element.accessibility().label.value_or(element.text().value_or("")));
    return labels;
}

// Does not descend into groups, so a button held by a group is not found when the window is
// searched.
QAccessibleInterface* childrenChildNamed(QAccessibleInterface& parent, const QString& name)
{
    for (int i = 0; i < parent.childCount(); ++i) {
        if (QAccessibleInterface* child = parent.child(i); child && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

} // namespace

TEST(AccessibilityChildren, CombinedViewsAreReadAsOneElementAndContainedOnesStaySeparate)
{
    const auto done = std::make_shared<std::vector<std::string>>();
    TestHost host(ChildrenScreen{done}, {400, 400});
    // The list is flat and in reading order: row, button, account, container, its two buttons,
    // footer. The indexes used below, 0 to 6, follow from that.
    const auto elements = host.accessibilityElements();
    // Hidden views are not read; a label stands for the views under it and replaces a block's own
    // texts; the container comes before the elements it holds, which stay elements of their own
    // (the two buttons, named by their titles where they are exported).
    EXPECT_EQ(childrenLabelsOf(elements), (std::vector<std::string>{"Weekly plan, two minutes ago, Pin", "Open, Report",
                                                                    "Account, Ada", "", "", "", "Footer"}));
    // Stops the test if the count is off, as the lines below index the list directly.
    ASSERT_EQ(elements.size(), 7u);
    // The two buttons have empty entries in the list, so they are recognised by place: the
    // element's frame must cover a point just inside the title's corner.
    for (const auto& [index, title] : {std::pair{4, "Chats"}, std::pair{5, "Design"}}) {
        const Rect shown = host.find(text(title)).frame();
        EXPECT_TRUE(elements[std::size_t(index)].frame().contains({shown.x + 1, shown.y + 1})) << title;
    }

    // The views' named actions are the combined element's, and performing one reaches its view.
    EXPECT_EQ(elements[0].accessibility().actions, std::vector<std::string>{"Pin"});
    // Copied out of the constant list so that an action can be performed on it; the copy still
    // reaches the same view.
    Element row = elements[0];
    row.performAccessibilityAction("Pin");
    Element open = elements[1];
    open.activate();
    // No events are processed here: through the test host the actions take effect at once, unlike
    // through Qt in the next test.
    EXPECT_EQ(*done, (std::vector<std::string>{"pin", "open"}));

    // Only the contained buttons know their container.
    EXPECT_FALSE(accessibilityContainer(host, elements[0]));
    EXPECT_FALSE(accessibilityContainer(host, elements[3]));
    ASSERT_TRUE(accessibilityContainer(host, elements[4]));
    // The container is compared by its frame, which must be that of the element listed just before
    // the two buttons.
    EXPECT_EQ(accessibilityContainer(host, elements[4])->frame(), elements[3].frame());
    EXPECT_EQ(accessibilityContainer(host, elements[5])->frame(), elements[3].frame());
    EXPECT_FALSE(accessibilityContainer(host, elements[6]));
}

TEST(AccessibilityChildren, AContainerIsExportedAsAGroupHoldingItsElements)
{
    const auto done = std::make_shared<std::vector<std::string>>();
    WindowHost window(ChildrenScreen{done},
                      {.title = "Children", .defaultSize = {400, 400}, .minimumSize = {400, 400}});
    window.graph().update();
    window.graph().layout({400, 400});

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.window());
    ASSERT_NE(root, nullptr);
    std::vector<std::pair<QString, QAccessible::Role>> top;
    for (int i = 0; i < root->childCount(); ++i)
        top.emplace_back(root->child(i)->text(QAccessible::Name), root->child(i)->role());
    // Seven flat elements become five children of the window, because the two contained buttons
    // move below the group. The group has no name of its own, so a reader hears the names of the
    // buttons inside it.
    const std::vector<std::pair<QString, QAccessible::Role>> expected{
        {"Weekly plan, two minutes ago, Pin", QAccessible::StaticText},
        {"Open, Report", QAccessible::Button},
        {"Account, Ada", QAccessible::StaticText},
        {"", QAccessible::Grouping},
        {"Footer", QAccessible::StaticText}};
    EXPECT_EQ(top, expected);

    QAccessibleInterface* group = root->child(3);
    ASSERT_EQ(group->childCount(), 2);
    QAccessibleInterface* chats = group->child(0);
    EXPECT_EQ(chats->text(QAccessible::Name), "Chats");
    EXPECT_EQ(group->child(1)->text(QAccessible::Name), "Design");
    // Parents must follow the nesting: the button reports the group, and the group reports the
    // window.
    EXPECT_EQ(chats->parent(), group);
    EXPECT_EQ(group->parent(), root);
    EXPECT_EQ(group->indexOfChild(chats), 0);
    EXPECT_EQ(childrenChildNamed(*root, "Chats"), nullptr) << "a contained element is not the window's own";
    EXPECT_EQ(childrenChildNamed(*root, "Footer")->childCount(), 0);

    // The call is answered before the action runs: an action that opens a modal dialog would
    // otherwise hold the assistive technology until the dialog closes.
    chats->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(done->empty());
    QCoreApplication::processEvents();
    // One entry and no "block": pressing the inner button does not also set off the tap action of
    // the container around it.
    EXPECT_EQ(*done, std::vector<std::string>{"chats"});
}
