#include "ApplicationEnvironment.hpp"
#include "DesktopScript.hpp"

#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>
#include <vector>

class MenuBarTray : public PrivateDesktopTest {};

// The application as the desktop's panel meets it: once started it has its item in the tray, with
// the mascot, its tool tip and its menu, and the menu's quit ends it normally.
TEST_F(MenuBarTray, TheApplicationsTrayItemShowsItsMenuAndQuitEndsIt)
{
    DesktopScript watcher("status_notifier_watcher.py", {"Quit ViruviRedaro"});
    ASSERT_TRUE(watcher.waitFor("ready")) << watcher.errors().toStdString();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QProcessEnvironment environment = applicationEnvironment(folder);
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {});
    ASSERT_TRUE(application.waitForStarted());

    const auto registered = watcher.waitFor("registered");
    ASSERT_TRUE(registered) << watcher.errors().toStdString();
    EXPECT_EQ((*registered)["toolTip"].toString(), "ViruviRedaro");
    EXPECT_TRUE((*registered)["hasIcon"].toBool());

    const auto menu = watcher.waitFor("menu");
    ASSERT_TRUE(menu) << watcher.errors().toStdString();
    ASSERT_EQ(trayMenuEntries(*menu),
              (std::vector<std::string>{"Open ViruviRedaro", "Desktop companion", "—", "Quit ViruviRedaro"}));
    const QJsonArray controlQ{QJsonArray{"Control", "Q"}};
    EXPECT_EQ((*menu)["menu"].toArray()[3].toObject()["shortcut"].toArray(), controlQ);

    ASSERT_TRUE(watcher.waitFor("clicked")) << watcher.errors().toStdString();
    EXPECT_TRUE(watcher.waitFor("vanished")) << watcher.errors().toStdString();
    // The watcher's wait runs the event loop, which may already have seen the application end.
    ASSERT_TRUE(application.state() == QProcess::NotRunning || application.waitForFinished(60'000))
        << "the application did not end";
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
}

// Launch flags that end the application at once end it with their documented status, also when
// its tray item was put in the panel's tray: nothing of it outlives the application.
TEST_F(MenuBarTray, FlagsThatEndAtOnceEndWithTheirStatusAfterTheTrayItemWasShown)
{
    // Clicks nothing: a probe that answers after a moment must end the application itself.
    DesktopScript watcher("status_notifier_watcher.py", {});
    ASSERT_TRUE(watcher.waitFor("ready")) << watcher.errors().toStdString();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QProcessEnvironment environment = applicationEnvironment(folder);
    const struct {
        QStringList arguments;
        int status;
    } cases[] = {
        {{"-whoami"}, 1}, {{"-web"}, 0}, {{"-demoNothing"}, 2}, {{"-authprobe", "x"}, 0}, {{"-args"}, 0},
    };
    for (const auto& example : cases) {
        QProcess application;
        application.setProcessEnvironment(environment);
        application.start(TARVIK_VIRUVIREDARO, example.arguments);
        ASSERT_TRUE(application.waitForFinished(60'000)) << example.arguments.join(" ").toStdString();
        EXPECT_EQ(application.exitStatus(), QProcess::NormalExit) << example.arguments.join(" ").toStdString();
        EXPECT_EQ(application.exitCode(), example.status) << example.arguments.join(" ").toStdString();
    }
}
