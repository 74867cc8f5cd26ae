#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

struct SettingsScreen {
    View body(ViewContext& context) const
    {
        auto dark = context.state<bool>("dark", false);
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
                               level.set(level.get() + (step == AccessibilityAdjustment::increment ? 1 : -1));
                           })
                           .accessibilityValue(std::to_string(level.get()) + (escaped.get() ? " escaped" : ""));
        return VStack({std::move(element)}).accessibilityEscapeAction([escaped] { escaped.set(true); });
    }
};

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
    EXPECT_EQ(childNamed(*root, "Dark mode")->text(QAccessible::Description), "");
    EXPECT_TRUE(childNamed(*root, "Later")->state().disabled);
    EXPECT_FALSE(save->state().disabled);
}

TEST(AccessibilityExport, ActionsPerformedByAssistiveTechnologiesReachTheViews)
{
    WindowHost window(SettingsScreen{}, {.title = "Settings", .defaultSize = {400, 300}, .minimumSize = {400, 300}});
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
    EXPECT_EQ(toggle->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    refresh();
    EXPECT_TRUE(toggle->state().checked);
    // The same element keeps its identity across the change.
    EXPECT_EQ(childNamed(*root, "Dark mode"), toggle);

    QAccessibleInterface* save = childNamed(*root, "Save");
    save->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    refresh();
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
    EXPECT_EQ(actions->actionNames(), (QStringList{"Reset", "escape", QAccessibleActionInterface::increaseAction(),
                                                   QAccessibleActionInterface::decreaseAction()}));

    const std::pair<QString, QString> steps[] = {{QAccessibleActionInterface::increaseAction(), "1"},
                                                 {QAccessibleActionInterface::increaseAction(), "2"},
                                                 {QAccessibleActionInterface::decreaseAction(), "1"},
                                                 {"Reset", "0"},
                                                 {"escape", "0 escaped"},
                                                 {"Unknown", "0 escaped"}};
    for (const auto& [action, value] : steps) {
        actions->doAction(action);
        refresh();
        EXPECT_EQ(level->text(QAccessible::Value), value) << action.toStdString();
    }
}
