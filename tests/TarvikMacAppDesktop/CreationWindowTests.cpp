#include "ApplicationEnvironment.hpp"
#include "DesktopClipboard.hpp"
#include "DesktopScript.hpp"

#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>
#include <vector>

class CreationWindow : public PrivateDesktopTest {};

namespace creationWindowTests {

// The application started with one gallery switch, its data in `folder`; ended as the desktop ends
// it, and its status then checked.
class GalleryApplication {
public:
    GalleryApplication(const QTemporaryDir& folder, const QString& gallerySwitch)
    {
        m_process.setProcessEnvironment(applicationEnvironment(folder));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(TARVIK_VIRUVIREDARO, {gallerySwitch});
        m_process.waitForStarted();
    }
    ~GalleryApplication()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    GalleryApplication(const GalleryApplication&) = delete;
    GalleryApplication& operator=(const GalleryApplication&) = delete;

    QString processID() const { return QString::number(m_process.processId()); }

    // Ends the application; true when it ended normally with status 0.
    bool end()
    {
        m_process.terminate();
        return m_process.waitForFinished(60'000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// An element as the window shows it: its role, whether it can be used, and whether it is the one
// in focus.
struct ShownElement {
    std::string role;
    bool enabled = false;
    bool selected = false;
};

// The first element of that name, and of that role when one is given.
std::optional<ShownElement> shownElement(const QJsonArray& elements, const std::string& name,
                                         const std::string& role = {})
{
    for (const auto& value : elements) {
        const QJsonObject element = value.toObject();
        if (element["name"].toString().toStdString() != name ||
            (!role.empty() && element["role"].toString().toStdString() != role))
            continue;
        const QJsonArray states = element["states"].toArray();
        return ShownElement{element["role"].toString().toStdString(), states.contains("enabled"),
                            states.contains("selected")};
    }
    return std::nullopt;
}

// The names of the buttons that have one, in reading order.
std::vector<std::string> buttonNames(const QJsonArray& elements)
{
    std::vector<std::string> names;
    for (const auto& value : elements)
        if (value.toObject()["role"].toString() == "push button" && !value.toObject()["name"].toString().isEmpty())
            names.push_back(value.toObject()["name"].toString().toStdString());
    return names;
}

} // namespace creationWindowTests

using namespace creationWindowTests;

// Each creation switch opens its sheet in a window of its own, over the desktop's own data: the
// built-in roster in its order, and settings with no handle yet. What cannot be done yet is shown
// disabled.
TEST_F(CreationWindow, EachCreationSwitchOpensItsSheetOverTheDesktopsData)
{
    const std::vector<std::string> roster{"Designer",    "Architect",         "Engineer",     "Tech Researcher",
                                          "QA Engineer", "Security Engineer", "Product Owner"};
    const auto withRoster = [&](std::vector<std::string> before, const std::vector<std::string>& after) {
        before.insert(before.end(), roster.begin(), roster.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    const struct {
        QString gallerySwitch;
        QString title;
        // The window's named buttons in reading order, the sheet's close button first.
        std::vector<std::string> buttons;
        std::vector<std::string> texts;
        // The button whose use waits for the person.
        std::string waiting;
    } cases[] = {
        {"-demoNewAgent", "New agent", withRoster({"Close"}, {"Your own agent", "Add to team"}), {"New agent"}, ""},
        {"-demoCreateAgent",
         "Create agent",
         {"Close", "Continue"},
         {"Name", "What is it responsible for?", "Keep writing: no role stands out yet."},
         "Continue"},
        {"-demoNewTeam",
         "New team",
         withRoster({"Close"}, {"ADD", "Copy invite link", "Create team"}),
         {"Team name", "Search"},
         "Create team"},
        {"-demoProfile",
         "Profile",
         {"Close", "CHANGE PHOTO", "Save"},
         {"Username", "A handle needs at least one character."},
         "Save"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.gallerySwitch.toStdString());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        GalleryApplication application(folder, example.gallerySwitch);
        DesktopScript reader("drive_accessible_window.py", {application.processID(), example.title});
        const auto tree = reader.waitFor("tree");
        ASSERT_TRUE(tree) << reader.errors().toStdString();
        const QJsonArray elements = (*tree)["tree"].toArray();
        EXPECT_EQ(buttonNames(elements), example.buttons);
        for (const auto& text : example.texts)
            EXPECT_TRUE(shownElement(elements, text)) << text;
        if (!example.waiting.empty()) {
            const auto waiting = shownElement(elements, example.waiting, "push button");
            EXPECT_TRUE(waiting && !waiting->enabled) << example.waiting;
        }
        EXPECT_TRUE(application.end());
    }
}

// The built-in agent in focus, added on the new agent sheet, is on the person's team, and still is
// when the sheet opens in a later run of the application.
TEST_F(CreationWindow, AnAgentAddedOnTheNewAgentSheetStaysOnTheTeamAfterARestart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        GalleryApplication application(folder, "-demoNewAgent");
        DesktopScript driver("drive_accessible_window.py",
                             {application.processID(), "New agent", "press=Add to team", "await=Already on your team"});
        const auto after = driver.waitFor("after");
        ASSERT_TRUE(after) << driver.errors().toStdString();
        EXPECT_FALSE(shownElement((*after)["after"].toArray(), "Add to team"));
        EXPECT_TRUE(application.end());
    }
    GalleryApplication restarted(folder, "-demoNewAgent");
    DesktopScript reader("drive_accessible_window.py", {restarted.processID(), "New agent"});
    const auto tree = reader.waitFor("tree");
    ASSERT_TRUE(tree) << reader.errors().toStdString();
    const QJsonArray elements = (*tree)["tree"].toArray();
    const auto focused = shownElement(elements, "Designer", "push button");
    EXPECT_TRUE(focused && focused->selected);
    EXPECT_TRUE(shownElement(elements, "Already on your team"));
    EXPECT_FALSE(shownElement(elements, "Add to team"));
    EXPECT_TRUE(restarted.end());
}

// The new team sheet's copy puts its invite link on the desktop's clipboard, where any program
// reads it: the site (here the local backend's own address) and a fresh code.
TEST_F(CreationWindow, TheNewTeamSheetCopiesItsInviteLinkToTheClipboard)
{
    QGuiApplication::clipboard()->setText("nothing copied yet");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GalleryApplication application(folder, "-demoNewTeam");
    DesktopScript driver("drive_accessible_window.py", {application.processID(), "New team", "press=Copy invite link"});
    ASSERT_TRUE(driver.waitFor("after")) << driver.errors().toStdString();
    const QRegularExpression link("^http://127\\.0\\.0\\.1:9/invite/[A-HJ-NP-Z2-9]{6}$");
    const QString copied = clipboardMatching(link);
    EXPECT_TRUE(link.match(copied).hasMatch()) << copied.toStdString();
    EXPECT_TRUE(application.end());
}
