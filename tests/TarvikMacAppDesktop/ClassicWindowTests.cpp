#include "ApplicationEnvironment.hpp"
#include "DesktopScript.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class ClassicWindow : public PrivateDesktopTest {};

namespace {

// The guest library in the test's folder, which the classic window works on while nobody is
// signed in.
QString classicLibraryFile(const QTemporaryDir& folder)
{
    return folder.filePath("home/.local/share/Tarvik/library-guest.json");
}

// Two folders; "Work" holds two chats with a turn each (a chat without turns is not kept).
void writeClassicLibrary(const QTemporaryDir& folder)
{
    const auto chat = [](const char* id, const char* title) {
        const QString chatID = QString("20000000-0000-4000-8000-00000000000") + id;
        return QJsonObject{{"id", chatID},
                           {"title", title},
                           {"turns", QJsonArray{QJsonObject{{"id", QString("30000000-0000-4000-8000-00000000000") + id},
                                                            {"chat", chatID},
                                                            {"author", "person"},
                                                            {"text", QString("About ") + title},
                                                            {"at", 5}}}}};
    };
    const QJsonObject library{
        {"folders", QJsonArray{QJsonObject{{"id", "10000000-0000-4000-8000-000000000001"},
                                           {"name", "Work"},
                                           {"isExpanded", true},
                                           {"chats", QJsonArray{chat("1", "Alpha plan"), chat("2", "Beta plan")}}},
                               QJsonObject{{"id", "10000000-0000-4000-8000-000000000002"},
                                           {"name", "Play"},
                                           {"isExpanded", true},
                                           {"chats", QJsonArray{}}}}}};
    ASSERT_TRUE(QDir().mkpath(QFileInfo(classicLibraryFile(folder)).path()));
    QFile file(classicLibraryFile(folder));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(library).toJson());
}

// Each folder's name with the titles of its chats, as the library file holds them.
std::map<QString, std::vector<QString>> classicFoldersIn(const QTemporaryDir& folder)
{
    QFile file(classicLibraryFile(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::map<QString, std::vector<QString>> folders;
    for (const auto& shown : QJsonDocument::fromJson(file.readAll())["folders"].toArray()) {
        auto& titles = folders[shown.toObject()["name"].toString()];
        for (const auto& chat : shown.toObject()["chats"].toArray())
            titles.push_back(chat.toObject()["title"].toString());
    }
    return folders;
}

} // namespace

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

// Through the window as a person uses it: a chat moved to another folder from its context menu, a
// chat deleted, a folder renamed in place; the library file holds all three after the window
// closes, and the window shows them again after a restart.
TEST_F(ClassicWindow, ChatsMovedAndDeletedAndAFolderRenamedAreInTheLibraryAfterARestart)
{
    if (!std::filesystem::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "xdotool is missing; scripts/setup installs it";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writeClassicLibrary(folder);
    const QProcessEnvironment environment = applicationEnvironment(folder);
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-classic"});
    ASSERT_TRUE(application.waitForStarted());
    {
        DesktopScript driver("drive_accessible_window.py",
                             {QString::number(application.processId()), "ViruviRedaro", "await=Alpha plan",
                              "menu=Alpha plan", "press=Play", "menu=Beta plan", "press=Delete chat",
                              "absent=Beta plan", "menu=WORK", "press=Rename", "keys=ctrl+a", "type=Desk",
                              "keys=Return", "await=DESK"});
        ASSERT_TRUE(driver.waitFor("after")) << driver.errors().toStdString();
    }
    application.terminate();
    ASSERT_TRUE(application.waitForFinished(60'000));

    const std::map<QString, std::vector<QString>> expected{{"Desk", {}}, {"Play", {"Alpha plan"}}};
    EXPECT_EQ(classicFoldersIn(folder), expected);

    QProcess again;
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(TARVIK_VIRUVIREDARO, {"-classic"});
    ASSERT_TRUE(again.waitForStarted());
    DesktopScript reader("drive_accessible_window.py", {QString::number(again.processId()), "ViruviRedaro",
                                                        "await=DESK", "await=Alpha plan", "absent=Beta plan"});
    EXPECT_TRUE(reader.waitFor("after")) << reader.errors().toStdString();
    again.terminate();
    EXPECT_TRUE(again.waitForFinished(60'000));
}

// Started on a Node project, the console pane builds it with the project's own recipe: the
// command, its output line by line, and the closing line. The shell looks for npm on its own
// fixed search path, not the test's, so the machine's npm runs the fixture's script.
TEST_F(ClassicWindow, TheConsoleBuildsANodeProjectAndShowsItsOutputAndClosingLine)
{
    if (!std::filesystem::exists("/usr/bin/npm"))
        GTEST_SKIP() << "npm is not installed on this computer";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath("site"));
    QFile manifest(folder.filePath("site/package.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"({"name": "fixture", "scripts": {"build": "echo compiled 3 files"}})");
    manifest.close();
    QProcess application;
    application.setProcessEnvironment(applicationEnvironment(folder));
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-classic", "-project", folder.filePath("site")});
    ASSERT_TRUE(application.waitForStarted());
    // The pane strip's "Build" comes before the console's own button of that name.
    DesktopScript driver("drive_accessible_window.py",
                         {QString::number(application.processId()), "ViruviRedaro", "press=Build", "await=Node project",
                          "presslast=Build", "await=$ npm run build", "await=compiled 3 files",
                          QString::fromUtf8("await^=✓ finished in ")});
    EXPECT_TRUE(driver.waitFor("after")) << driver.errors().toStdString();
    application.terminate();
    EXPECT_TRUE(application.waitForFinished(60'000));
}
