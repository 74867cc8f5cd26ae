#include "DesktopScript.hpp"

#include "TarvikViews/Image.hpp"
#include "TarvikViews/StatusItem.hpp"

#include <QCoreApplication>
#include <QJsonArray>

#include <string>
#include <vector>

using namespace tarvik::views;

class StatusItemTray : public PrivateDesktopTest {};

// The panel's side of the tray: a watcher on the private bus sees the item register, reads its
// menu from the bus and clicks an entry, which must run that entry's action in the application,
// and sees the item go when it is hidden.
TEST_F(StatusItemTray, APanelSeesTheItemRunsItsMenuAndLosesItWhenHidden)
{
    DesktopScript watcher("status_notifier_watcher.py", {"Companion"});
    ASSERT_TRUE(watcher.waitFor("ready")) << watcher.errors().toStdString();

    std::vector<std::string> performed;
    StatusItem item;
    item.setImage(SystemImage("sparkles"), true);
    item.setTitle("Tarvik");
    item.setToolTip("ViruviRedaro");
    item.setMenu({{.title = "Open", .action = [&] { performed.push_back("open"); }},
                  {.title = "Companion", .action = [&] { performed.push_back("companion"); }},
                  StatusMenuItem::separator(),
                  {.title = "Quit", .action = [&] { performed.push_back("quit"); }, .keyEquivalent = "q"}});
    item.show();

    const auto registered = watcher.waitFor("registered");
    ASSERT_TRUE(registered) << watcher.errors().toStdString();
    EXPECT_EQ((*registered)["toolTip"].toString(), "ViruviRedaro");
    EXPECT_TRUE((*registered)["hasIcon"].toBool());

    const auto menu = watcher.waitFor("menu");
    ASSERT_TRUE(menu) << watcher.errors().toStdString();
    ASSERT_EQ(trayMenuEntries(*menu), (std::vector<std::string>{"Open", "Companion", "—", "Quit"}));
    const QJsonArray quitShortcut = (*menu)["menu"].toArray()[3].toObject()["shortcut"].toArray();
    const QJsonArray controlQ{QJsonArray{"Control", "Q"}};
    EXPECT_EQ(quitShortcut, controlQ);

    ASSERT_TRUE(watcher.waitFor("clicked")) << watcher.errors().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(performed, std::vector<std::string>{"companion"});

    // A hidden item leaves the bus, and with it the panel.
    item.hide();
    EXPECT_TRUE(watcher.waitFor("vanished")) << watcher.errors().toStdString();
}
