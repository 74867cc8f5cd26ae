/*
 * Shows a real window and lets a script in another process read its accessibility tree, press a
 * button and report the change. The two are tied together by the process id, the window title and
 * the button's name, which are passed to the script. The test waits for the script's messages in
 * the order "tree", "pressed", "changed", and checks the button's effect only after the last one.
 */
#include "DesktopScript.hpp"

#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <memory>

using namespace tarvik::views;

class AccessibilityBus : public PrivateDesktopTest {};

namespace {

// The count is kept twice: in the view's state, which feeds the accessible value, and in `saves`,
// which the test shares and can read from outside the view.
struct AccessibleSettingsScreen {
    std::shared_ptr<int> saves;

    View body(ViewContext& context) const
    {
        auto dark = context.state<bool>("dark", true);
        auto count = context.state<int>("saves", 0);
        // The local copy lets the button's action own a share of the counter, instead of holding a
        // pointer to this view.
        auto counter = saves;
        return VStack({Text("Appearance").accessibilityAddTraits(AccessibilityTrait::isHeader),
                       Toggle("Dark mode", dark),
                       Button("Save",
                              [count, counter] {
                                  // The state is set first and then read back, so the test's
                                  // counter and the value announced to the reader agree: both are
                                  // 1 after the first press.
                                  count.set(count.get() + 1);
                                  *counter = count.get();
                              })
                           .accessibilityHint("Keeps the settings")
                           .accessibilityValue(std::to_string(count.get()) + " saved"),
                       Text("Decoration").accessibilityHidden(), Button("Later", [] {}).disabled(true)});
    }
};

// A name that is not found gives an empty object, whose states contain nothing. A check that a
// state is absent would then pass, so it means something only together with the comparison of the
// names.
QJsonObject elementNamed(const QJsonArray& elements, const QString& name)
{
    for (const auto& element : elements) {
        if (element.toObject()["name"].toString() == name)
            return element.toObject();
    }
    return {};
}

} // namespace

// What a screen reader such as Orca gets: the window's elements on the desktop's accessibility
// bus, read and operated from another process, and told when they change.
TEST_F(AccessibilityBus, AScreenReaderReadsTheWindowPressesAButtonAndHearsItsNewValue)
{
    auto saves = std::make_shared<int>(0);
    WindowHost window(AccessibleSettingsScreen{saves},
                      {.title = "Settings", .defaultSize = {400, 300}, .minimumSize = {400, 300}});
    window.show();
    // The elements exist once the window has laid its views out; the limit only keeps a broken
    // build from hanging.
    QElapsedTimer limit;
    limit.start();
    while (!(window.graph().root() && window.graph().root()->placed) && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    // The script finds the window by its title and presses the button by its name, so both must
    // match the texts used above.
    DesktopScript reader("read_accessible_tree.py",
                         {QString::number(QCoreApplication::applicationPid()), "Settings", "Save"});
    const auto tree = reader.waitFor("tree");
    // Stops here when no tree arrived, since the next line dereferences it; the script's own
    // errors explain why.
    ASSERT_TRUE(tree) << reader.errors().toStdString();
    const QJsonObject windowElement = (*tree)["tree"].toObject();
    EXPECT_EQ(windowElement["role"].toString(), "frame");
    const QJsonArray elements = windowElement["children"].toArray();

    std::vector<std::pair<QString, QString>> rolesAndNames;
    for (const auto& element : elements)
        rolesAndNames.emplace_back(element.toObject()["role"].toString(), element.toObject()["name"].toString());
    // The comparison is exact, order included: "Decoration" must be missing because it is hidden,
    // while "Later" stays in the tree although it is disabled.
    const std::vector<std::pair<QString, QString>> expected{
        {"heading", "Appearance"}, {"check box", "Dark mode"}, {"push button", "Save"}, {"push button", "Later"}};
    EXPECT_EQ(rolesAndNames, expected);

    const QJsonObject toggle = elementNamed(elements, "Dark mode");
    EXPECT_TRUE(toggle["states"].toArray().contains("checked"));
    EXPECT_EQ(toggle["actions"].toArray(), QJsonArray{"Toggle"});
    const QJsonObject save = elementNamed(elements, "Save");
    // The description joins the button's value and its hint, so a new count changes this text from
    // "0 saved" to "1 saved".
    EXPECT_EQ(save["description"].toString(), "0 saved. Keeps the settings");
    EXPECT_EQ(save["actions"].toArray(), QJsonArray{"Press"});
    EXPECT_TRUE(save["states"].toArray().contains("enabled"));
    EXPECT_FALSE(elementNamed(elements, "Later")["states"].toArray().contains("enabled"));

    ASSERT_TRUE(reader.waitFor("pressed")) << reader.errors().toStdString();
    // The press ran the button's action, and the new value reached the reader as a change.
    const auto changed = reader.waitFor("changed");
    ASSERT_TRUE(changed) << reader.errors().toStdString();
    // Read only after the change was reported, by which time the action has run; exactly 1 also
    // rules out a press handled twice.
    EXPECT_EQ(*saves, 1);
    EXPECT_EQ((*changed)["changed"].toString(), "1 saved. Keeps the settings");
}
