#include "ApplicationEnvironment.hpp"
#include "DesktopScript.hpp"

#include <QProcess>
#include <QTemporaryDir>

#include <string>

class ClassicWindow : public PrivateDesktopTest {};

// The classic window is the application's one window: the folder a new chat is filed into is in the
// library after a restart, and a second start with "-classic" while it runs says why not and ends with 1.
TEST_F(ClassicWindow, ShowsMakesAFolderThatOutlivesARestartAndRefusesASecondStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QProcessEnvironment environment = applicationEnvironment(folder);
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-classic"});
    ASSERT_TRUE(application.waitForStarted());
    {
        DesktopScript driver("drive_accessible_window.py",
                             {QString::number(application.processId()), "ViruviRedaro", "await=No chats yet",
                              "press=New chat", "press=Start", "await=PROJECTS"});
        ASSERT_TRUE(driver.waitFor("after")) << driver.errors().toStdString();
    }

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(TARVIK_VIRUVIREDARO, {"-classic"});
    ASSERT_TRUE(second.waitForFinished(60'000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(
        second.readAllStandardError().contains("ViruviRedaro is already running; quit it to open the classic window."));

    application.terminate();
    ASSERT_TRUE(application.waitForFinished(60'000));

    QProcess again;
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(TARVIK_VIRUVIREDARO, {"-classic"});
    ASSERT_TRUE(again.waitForStarted());
    // The library kept on this computer is read again: the folder is there.
    DesktopScript reader("drive_accessible_window.py",
                         {QString::number(again.processId()), "ViruviRedaro", "await=PROJECTS"});
    EXPECT_TRUE(reader.waitFor("after")) << reader.errors().toStdString();
    again.terminate();
    EXPECT_TRUE(again.waitForFinished(60'000));
}
