#include "ApplicationEnvironment.hpp"
#include "DesktopScript.hpp"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

class ClassicWindow : public PrivateDesktopTest {};

namespace classicWindowTests {

// Everything the application kept under its home, read as one text.
QByteArray keptText(const QTemporaryDir& folder)
{
    QByteArray all;
    QDirIterator files(folder.filePath("home"), {"library*.json"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace classicWindowTests

// The classic window is the application's one window: a folder made in it is in the library after
// a restart, and a second start with "-classic" while it runs says why not and ends with 1.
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
                              "press=New folder", "await=PROJECTS"});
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
    EXPECT_TRUE(classicWindowTests::keptText(folder).contains("\"Projects\""));

    QProcess again;
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(TARVIK_VIRUVIREDARO, {"-classic"});
    ASSERT_TRUE(again.waitForStarted());
    DesktopScript reader("drive_accessible_window.py",
                         {QString::number(again.processId()), "ViruviRedaro", "await=PROJECTS"});
    EXPECT_TRUE(reader.waitFor("after")) << reader.errors().toStdString();
    again.terminate();
    EXPECT_TRUE(again.waitForFinished(60'000));
}
