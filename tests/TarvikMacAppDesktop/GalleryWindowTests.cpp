#include "ApplicationEnvironment.hpp"
#include "DesktopScript.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

class GalleryWindow : public PrivateDesktopTest {};

namespace {

QJsonObject elementNamed(const QJsonArray& elements, const QString& name)
{
    for (const auto& element : elements)
        if (element.toObject()["name"].toString() == name)
            return element.toObject();
    return {};
}

// The library the central model holds while nobody is signed in, in the test's folder.
QString phoneLibraryFile(const QTemporaryDir& folder)
{
    return folder.filePath("home/.local/share/Tarvik/library.json");
}

// One folder with two chats, a turn each (a chat without turns is not kept).
void writePhoneLibrary(const QTemporaryDir& folder)
{
    QJsonArray chats;
    for (const auto& [id, title] : std::vector<std::pair<QString, QString>>{{"1", "Alpha plan"}, {"2", "Beta plan"}}) {
        const QString chatID = "20000000-0000-4000-8000-00000000000" + id;
        chats.push_back(QJsonObject{{"id", chatID},
                                    {"title", title},
                                    {"turns", QJsonArray{QJsonObject{{"id", "30000000-0000-4000-8000-00000000000" + id},
                                                                     {"chat", chatID},
                                                                     {"author", "person"},
                                                                     {"text", "About " + title},
                                                                     {"at", 5}}}}});
    }
    const QJsonObject library{{"folders", QJsonArray{QJsonObject{{"id", "10000000-0000-4000-8000-000000000001"},
                                                                 {"name", "Work"},
                                                                 {"isExpanded", true},
                                                                 {"chats", chats}}}}};
    ASSERT_TRUE(QDir().mkpath(folder.filePath("home/.local/share/Tarvik")));
    QFile file(phoneLibraryFile(folder));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(library).toJson());
}

std::vector<QString> phoneChatTitles(const QTemporaryDir& folder)
{
    QFile file(phoneLibraryFile(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<QString> titles;
    for (const auto& shown : QJsonDocument::fromJson(file.readAll())["folders"].toArray())
        for (const auto& chat : shown.toObject()["chats"].toArray())
            titles.push_back(chat.toObject()["title"].toString());
    return titles;
}

} // namespace

// "-demoCharacters" opens the characters page in a window of its own beside the main window; the
// large character of the first look is a button that switches the agent between idle and working.
TEST_F(GalleryWindow, TheCharactersPageOpensAndItsLargeCharacterSwitchesWorking)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QProcessEnvironment environment = applicationEnvironment(folder);
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-demoCharacters"});
    ASSERT_TRUE(application.waitForStarted());

    // Luna, the first look of the palette, is the "Designer".
    DesktopScript reader("read_accessible_tree.py",
                         {QString::number(application.processId()), "Characters", "Designer, Designer"});
    const auto tree = reader.waitFor("tree");
    ASSERT_TRUE(tree) << reader.errors().toStdString();
    const QJsonArray elements = (*tree)["tree"].toObject()["children"].toArray();
    const QJsonObject large = elementNamed(elements, "Designer, Designer");
    EXPECT_EQ(large["description"].toString(), "Idle");
    EXPECT_TRUE(large["actions"].toArray().contains("Press"));

    ASSERT_TRUE(reader.waitFor("pressed")) << reader.errors().toStdString();
    const auto changed = reader.waitFor("changed");
    ASSERT_TRUE(changed) << reader.errors().toStdString();
    EXPECT_EQ((*changed)["changed"].toString(), "Working");

    application.terminate();
    ASSERT_TRUE(application.waitForFinished(60'000));
    EXPECT_EQ(application.exitCode(), 0);
}

// "-demoPhone" while nobody is signed in: the sidebar lists the library's chats, each read with its
// platform; a chat renamed through its accessibility action and one deleted after the confirmation
// are so in the library file, and the sidebar shows them so after a restart.
TEST_F(GalleryWindow, ThePhoneSidebarRenamesAndDeletesLibraryChatsThatStaySoAfterARestart)
{
    if (!std::filesystem::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "xdotool is missing; scripts/setup installs it";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writePhoneLibrary(folder);
    const QProcessEnvironment environment = applicationEnvironment(folder);
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-demoPhone"});
    ASSERT_TRUE(application.waitForStarted());
    {
        DesktopScript driver("drive_accessible_window.py",
                             {QString::number(application.processId()), "Phone", "await=Beta plan, iOS",
                              "act=Alpha plan, iOS|Rename", "await=Rename chat", "keys=ctrl+a", "type=Gamma plan",
                              "press=Save", "await=Gamma plan, iOS", "act=Beta plan, iOS|Delete",
                              "await=Delete this chat?", "presslast=Delete", "absent=Beta plan, iOS"});
        ASSERT_TRUE(driver.waitFor("after")) << driver.errors().toStdString();
    }
    application.terminate();
    ASSERT_TRUE(application.waitForFinished(60'000));
    EXPECT_EQ(phoneChatTitles(folder), std::vector<QString>{"Gamma plan"});

    QProcess again;
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(TARVIK_VIRUVIREDARO, {"-demoPhone"});
    ASSERT_TRUE(again.waitForStarted());
    DesktopScript reader("drive_accessible_window.py", {QString::number(again.processId()), "Phone",
                                                        "await=Gamma plan, iOS", "absent=Beta plan, iOS"});
    EXPECT_TRUE(reader.waitFor("after")) << reader.errors().toStdString();
    again.terminate();
    EXPECT_TRUE(again.waitForFinished(60'000));
}

// "-demoPhone" signed out with no provider key: a project made with the sidebar's new-project row
// opens its conversation, and a brief typed into its composer is built there by the sample builder:
// its plan, build steps, the playing preview and the actions on it, each read by a screen reader.
TEST_F(GalleryWindow, APhoneProjectMadeInTheSidebarIsBuiltByTheSampleBuilder)
{
    if (!std::filesystem::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "xdotool is missing; scripts/setup installs it";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess application;
    application.setProcessEnvironment(applicationEnvironment(folder));
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-demoPhone"});
    ASSERT_TRUE(application.waitForStarted());
    std::optional<QJsonArray> shown;
    {
        DesktopScript driver("drive_accessible_window.py",
                             {QString::number(application.processId()), "Phone", "press=Menu", "press=New project",
                              "click=Project name", "type=Orbit", "keys=Return", "absent=Project name", "click=Message",
                              "type=a habit tracker", "press=Send", "absent=Stop", "await=Plan", "await=Install",
                              "await=Run"});
        if (const auto after = driver.waitFor("after"))
            shown = (*after)["after"].toArray();
        else if (const auto error = driver.waitFor("error"))
            ADD_FAILURE() << (*error)["error"].toString().toStdString();
        else
            ADD_FAILURE() << driver.errors().toStdString();
    }
    application.terminate();
    ASSERT_TRUE(application.waitForFinished(60'000));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(elementNamed(*shown, "Orbit").isEmpty()) << "the new project is listed";
    EXPECT_EQ(elementNamed(*shown, "Menu")["role"].toString(), "push button") << "the bar's button carries its name";
    for (const QString name : {"Preview", "Code", "Share"})
        EXPECT_EQ(elementNamed(*shown, name)["role"].toString(), "push button") << name.toStdString();
}

// The phone-style screens of earlier waves each open in a window of their own beside the main
// window, all from one start, over the person's state: nobody signed in, nothing used, no project.
TEST_F(GalleryWindow, TheEarlierPhoneScreensOpenEachInAWindowOfItsOwn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QProcessEnvironment environment = applicationEnvironment(folder);
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO,
                      {"-demoSignIn", "-demoUsage", "-demoSkills", "-demoTeamScreen", "-demoIntegrations",
                       "-demoPairing", "-demoControlCentre", "-demoReviewPrompt"});
    ASSERT_TRUE(application.waitForStarted());
    const std::vector<std::pair<QString, QString>> windows{
        {"Sign in", "await=Maybe later"},
        {"Usage", "await=Credits left: 0"},
        {"Skills", "await=Write a new skill"},
        {"Team", "await=Everyone on the team"},
        {"Integrations", "await=Pair a computer to read these sources."},
        {"Pairing", "await=Pair with a computer"},
        {"Control centre", "await=This project"},
        {"Review prompt", "press=Count a build"},
    };
    for (const auto& [title, step] : windows) {
        DesktopScript driver("drive_accessible_window.py", {QString::number(application.processId()), title, step});
        EXPECT_TRUE(driver.waitFor("after")) << title.toStdString() << ": " << driver.errors().toStdString();
    }
    application.terminate();
    ASSERT_TRUE(application.waitForFinished(60'000));
    EXPECT_EQ(application.exitCode(), 0);
}
