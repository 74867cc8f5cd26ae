#include "DesktopScript.hpp"
#include "ReplayBackend.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikUI/Pairing/PairingModel.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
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

// The pairing code the window shows among its elements, as a person reads it off the screen.
std::optional<QString> shownPairingCode(const QJsonArray& elements)
{
    const QRegularExpression code("^[A-Z0-9]{4}-[A-Z0-9]{4}$");
    for (const auto& element : elements)
        if (const QString name = element.toObject()["name"].toString(); code.match(name).hasMatch())
            return name;
    return std::nullopt;
}

// Runs the phone's queue until `done` holds or a minute has passed; whether it holds.
template <class Condition>
bool runPhoneUntil(tarvik::MainQueue& queue, Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        queue.waitAndDrain(std::chrono::milliseconds(100));
    return done();
}

// The TCP ports the process `pid` listens on where this computer's loopback reaches them, read
// from the kernel's socket tables: the test's stand-in for the local network's service discovery,
// which a test cannot hand to another process.
std::set<std::uint16_t> loopbackListeners(qint64 pid)
{
    std::set<std::string> sockets;
    const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:[") && target.ends_with("]"))
            sockets.insert(target.substr(8, target.size() - 9));
    }
    std::set<std::uint16_t> ports;
    QFile table(QString::fromStdString("/proc/" + std::to_string(pid) + "/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    table.readLine();
    while (!table.atEnd()) {
        // Local address, remote address, state and, tenth, the socket's inode; "0A" is listening.
        const QStringList fields = QString::fromLatin1(table.readLine()).simplified().split(' ');
        if (fields.size() < 10 || fields[3] != "0A" || !sockets.contains(fields[9].toStdString()))
            continue;
        const QStringList local = fields[1].split(':');
        if (local.size() == 2 && (local[0] == "0100007F" || local[0] == "00000000"))
            ports.insert(static_cast<std::uint16_t>(local[1].toUInt(nullptr, 16)));
    }
    return ports;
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

// A phone paired with the code the inspector shows, once through the local backend's relay and
// once on this computer's loopback while no relay can be reached: what the person says on it
// appears in the chat pane. A phone that leaves leaves the code shown for the next one; "Stop" and
// "Disconnect" leave the pairing panel idle.
TEST_F(ClassicWindow, ATurnFromAPhonePairedWithTheShownCodeAppearsInTheChatPane)
{
    struct Case {
        const char* name;
        bool viaRelay;
        // How the pairing ends: the phone leaves and the computer stops waiting, or the computer
        // disconnects the phone.
        bool phoneLeaves;
    };
    for (const Case& path : {Case{"the relay", true, true}, Case{"the loopback", false, false}}) {
        SCOPED_TRACE(path.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        std::optional<ReplayBackend> backend;
        if (path.viaRelay) {
            backend.emplace(folder);
            ASSERT_FALSE(backend->address().isEmpty()) << "the local backend did not start";
        }
        QProcess application;
        application.setProcessEnvironment(backend ? backend->environment(folder) : applicationEnvironment(folder));
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.start(TARVIK_VIRUVIREDARO, {"-classic"});
        ASSERT_TRUE(application.waitForStarted());
        ASSERT_TRUE(driveWindow(application, "ViruviRedaro", {"await=Nothing paired yet."}));
        const std::set<std::uint16_t> listenedBefore = loopbackListeners(application.processId());

        const auto waiting = driveWindow(application, "ViruviRedaro",
                                         {"press=Pair a phone", "await^=Type this on your phone"});
        ASSERT_TRUE(waiting);
        const std::optional<QString> code = shownPairingCode(*waiting);
        ASSERT_TRUE(code) << "no pairing code is shown";

        tarvik::MainQueue queue;
        std::optional<TarvikPairingModel> phone;
        if (backend) {
            // The phone's relay is the one at the address the application was given.
            const QByteArray backendBefore = qgetenv("TARVIK_BACKEND_URL");
            qputenv("TARVIK_BACKEND_URL", backend->address().toUtf8());
            phone.emplace("Ada's phone", queue);
            if (backendBefore.isNull())
                qunsetenv("TARVIK_BACKEND_URL");
            else
                qputenv("TARVIK_BACKEND_URL", backendBefore);
        } else {
            phone.emplace("Ada's phone", queue);
            // The computer's host is the one listener that pairing opened.
            std::vector<std::uint16_t> opened;
            std::ranges::set_difference(loopbackListeners(application.processId()), listenedBefore,
                                        std::back_inserter(opened));
            ASSERT_EQ(opened.size(), 1u) << "pairing opened no listener reachable here, or more than one";
            phone->chosen = TarvikLinkPeer{"This computer", {"127.0.0.1", opened[0]}};
        }
        phone->code = code->toStdString();
        phone->connect();
        ASSERT_TRUE(runPhoneUntil(queue, [&] { return phone->state.peek().isConnected(); }))
            << "the phone's link: " << phone->state.peek().text();
        ASSERT_TRUE(driveWindow(application, "ViruviRedaro",
                                {"await=Paired. Say something on your phone and it appears here.", "await=Ada's phone",
                                 "await=Disconnect"}));

        const TarvikLinkTurn turn{.id = tarvik::Uuid::random(),
                                  .chat = tarvik::Uuid::random(),
                                  .chatTitle = "Garden",
                                  .author = TarvikLinkTurn::Author::person,
                                  .text = "Water the tomatoes on Friday",
                                  .at = tarvik::SystemClock::shared().now(),
                                  .agent = std::nullopt,
                                  .evidence = std::nullopt};
        phone->mirror(turn);
        const auto mirrored = driveWindow(application, "ViruviRedaro", {"await=Water the tomatoes on Friday"});
        ASSERT_TRUE(mirrored);
        EXPECT_TRUE(std::ranges::any_of(*mirrored, [](const auto& element) {
            return element.toObject()["name"].toString() == "Garden";
        })) << "the phone's chat is filed under its title";

        if (path.phoneLeaves) {
            phone->disconnect();
            EXPECT_TRUE(driveWindow(application, "ViruviRedaro", {"absent=Disconnect", "await=" + *code}));
            EXPECT_TRUE(driveWindow(application, "ViruviRedaro", {"press=Stop", "await=Pair a phone"}));
        } else {
            EXPECT_TRUE(driveWindow(application, "ViruviRedaro",
                                    {"press=Disconnect", "await=Pair a phone", "absent=Disconnect"}));
        }
        application.terminate();
        EXPECT_TRUE(application.waitForFinished(60'000));
    }
}
