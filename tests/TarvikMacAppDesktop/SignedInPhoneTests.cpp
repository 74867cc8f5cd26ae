#include "DesktopClipboard.hpp"
#include "DesktopScript.hpp"
#include "ReplayBackend.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>
#include <vector>

namespace signedInPhoneTests {

// The phone window of an application signed in as Ada against the local backend, whose recorded
// answers stand in for the model providers.
class SignedInPhone : public PrivateDesktopTest {
protected:
    void SetUp() override
    {
        PrivateDesktopTest::SetUp();
        if (IsSkipped())
            return;
        if (!std::filesystem::exists("/usr/bin/xdotool"))
            GTEST_SKIP() << "xdotool is missing; scripts/setup installs it";
        ASSERT_TRUE(folder.isValid());
        ASSERT_FALSE(backend.address().isEmpty()) << "the local backend did not start";
        const QString failure = backend.signIn(folder, "ada@example.org");
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    void TearDown() override
    {
        if (application.state() != QProcess::NotRunning) {
            application.terminate();
            EXPECT_TRUE(application.waitForFinished(60'000));
        }
    }

    void start(const QStringList& arguments)
    {
        application.setProcessEnvironment(backend.environment(folder));
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.start(TARVIK_VIRUVIREDARO, arguments);
        ASSERT_TRUE(application.waitForStarted());
    }

    // Runs the steps in the window and gives its elements after the last one; nothing, and the
    // step that failed reported, when one cannot be done.
    std::optional<QJsonArray> drive(const QStringList& steps, const QString& window = "Phone")
    {
        return driveWindow(application, window, steps);
    }

    // One past chat in the library the application keeps for nobody in particular, marked as Ada's,
    // which her sign-in takes over as her own: a question and an answer holding a fenced block.
    void writeAccountLibrary()
    {
        const QString chat = "20000000-0000-4000-8000-000000000001";
        const QJsonArray turns{
            QJsonObject{{"id", "30000000-0000-4000-8000-000000000001"},
                        {"chat", chat},
                        {"author", "person"},
                        {"text", "Show me a greeting"},
                        {"at", 5}},
            QJsonObject{{"id", "30000000-0000-4000-8000-000000000002"},
                        {"chat", chat},
                        {"author", "tarvik"},
                        {"text", "Here it is:\n\n```swift\nprint(\"Hello\")\n```\n\nRun it in a playground."},
                        {"at", 6}}};
        const QJsonObject library{
            {"settings", QJsonObject{{"email", "ada@example.org"}}},
            {"folders",
             QJsonArray{QJsonObject{
                 {"id", "10000000-0000-4000-8000-000000000001"},
                 {"name", "Work"},
                 {"isExpanded", true},
                 {"chats", QJsonArray{QJsonObject{{"id", chat}, {"title", "Greeting code"}, {"turns", turns}}}}}}}};
        QFile file(folder.filePath("home/.local/share/Tarvik/library.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(library).toJson());
    }

    QTemporaryDir folder;
    ReplayBackend backend{folder};
    QProcess application;
};

std::vector<QString> namesOf(const QJsonArray& elements)
{
    std::vector<QString> names;
    for (const auto& element : elements)
        names.push_back(element.toObject()["name"].toString());
    return names;
}

// The names that begin with `start`, in reading order.
std::vector<QString> namesStarting(const QJsonArray& elements, const QString& start)
{
    std::vector<QString> names;
    for (const QString& name : namesOf(elements))
        if (name.startsWith(start))
            names.push_back(name);
    return names;
}

// Whether the elements show, in this order (others between them), one beginning with each text;
// a failure names the first text not found and what was shown.
::testing::AssertionResult showsInOrder(const QJsonArray& elements, const std::vector<QString>& starts)
{
    auto next = starts.begin();
    QStringList shown;
    for (const QString& name : namesOf(elements)) {
        shown << name;
        if (next != starts.end() && name.startsWith(*next))
            ++next;
    }
    if (next == starts.end())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << next->toStdString()
                                         << "\" in its place among: " << shown.join(" | ").toStdString();
}

// The elements after the first one named `name` that is in the state `state` ("enabled" for any).
QJsonArray elementsAfter(const QJsonArray& elements, const QString& name, const QString& state = "enabled")
{
    QJsonArray after;
    bool found = false;
    for (const auto& element : elements) {
        if (found)
            after.push_back(element);
        found = found || (element.toObject()["name"].toString() == name &&
                          element.toObject()["states"].toArray().contains(state));
    }
    return after;
}

std::vector<QString> busyNames(const QJsonArray& elements)
{
    std::vector<QString> names;
    for (const auto& element : elements)
        if (element.toObject()["states"].toArray().contains("busy"))
            names.push_back(element.toObject()["name"].toString());
    return names;
}

} // namespace signedInPhoneTests

using namespace signedInPhoneTests;

// A project made in the sidebar is built by the builder agent through the backend: while the reply
// streams the thought has no seconds yet and the made item in focus moves from one to the next;
// then the blocks settle in their order. A broken first draft is mended inside one build, a
// build stopped midway says so and builds nothing, and plan mode's questions and work plan each
// build once. The recording the builder streams holds each made item in focus for over ten seconds
// of pings, so that a reading of the window on a loaded machine still finds it there.
TEST_F(SignedInPhone, AProjectIsBuiltMendedStoppedAndPlannedByTheBuilderAgent)
{
    start({"-demoPhone"});
    const auto built = drive({"press=Menu", "press=New project", "click=Project name", "type=Orbit", "keys=Return",
                              "absent=Project name", "click=Message", "type=a grooming salon", "press=Send",
                              "await=Thought briefly", "busy=Made Home", "busy=Made Services", "absent=Stop",
                              "await^=Thought for "});
    ASSERT_TRUE(built);
    EXPECT_TRUE(showsInOrder(*built, {"a grooming salon", "Thought for ", "Plan", "A home tab with a hero",
                                      "Laying out the screens.", "Made Home", "Made Services", "Ask the model, done",
                                      "Pampered Paws", "Install", "Share", "Preview", "Code", "Run"}));
    EXPECT_EQ(busyNames(*built), std::vector<QString>{}) << "no made item keeps the focus";
    ASSERT_EQ(namesStarting(*built, "Ask the model").size(), 1u);
    EXPECT_NE(namesStarting(*built, "Ask the model")[0].indexOf("Check the document, done"), -1);

    const auto mended = drive(
        {"click=Message", "type=a broken habit tracker", "press=Send", "await=Stop", "absent=Stop"});
    ASSERT_TRUE(mended);
    // A version per build: the mending turn did not make a build of its own.
    EXPECT_EQ(namesStarting(*mended, "Versions, "), std::vector<QString>{"Versions, 2 builds, 1 branches"});
    const auto steps = namesStarting(*mended, "Ask the model");
    ASSERT_FALSE(steps.empty());
    EXPECT_NE(steps.back().indexOf("Check the document, done"), -1) << steps.back().toStdString();

    const auto stopped = drive({"click=Message", "type=a grooming salon", "press=Send", "await=Stop", "press=Stop",
                                "await=Stopped", "absent=Stop"});
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(showsInOrder(*stopped, {"a grooming salon", "Thought for ", "Stopped"}));
    EXPECT_EQ(namesStarting(elementsAfter(*stopped, "Stopped"), "Ask the model"), std::vector<QString>{})
        << "a stopped build has no steps";

    const auto planned = drive({"press=Attach a photo", "act=Mode|Decrease", "press=Close", "click=Message",
                                "type=a habit tracker", "press=Send", "await=Build this plan"});
    ASSERT_TRUE(planned);
    EXPECT_TRUE(showsInOrder(*planned, {"A few questions first", "Should habits repeat every day or on chosen days?",
                                        "Every day", "Who sees the check-ins?", "Only me", "Work plan",
                                        "Decide the reminder times", "Build this plan"}));
    const auto answered = drive({"press=Every day", "press=Only me", "count=2|A few questions first"});
    ASSERT_TRUE(answered);
    const QJsonArray afterAnswers = elementsAfter(*answered, "Only me", "selected");
    EXPECT_EQ(namesStarting(afterAnswers, "Ask the model").size(), 1u) << "two answers, one build";
    EXPECT_TRUE(showsInOrder(afterAnswers, {"Ask the model, done", "A few questions first", "Work plan"}));
    const auto confirmed = drive({"press=Build this plan", "await=Stop", "absent=Stop"});
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(namesStarting(*confirmed, "Versions, "), std::vector<QString>{"Versions, 3 builds, 1 branches"})
        << "the confirmation builds once, in build mode";
}

// Signed in, the sidebar lists the account's own library; a past chat opened from it shows its
// turns with the fenced code as a code card, in the main window too; a message sent there gets the
// recorded answer, and the answer's copy control puts its text on the desktop's clipboard.
TEST_F(SignedInPhone, ALibraryChatOpensFromTheSidebarAndGoesOnThroughTheReplyLoop)
{
    writeAccountLibrary();
    QGuiApplication::clipboard()->setText("nothing copied yet");
    start({"-demoPhone"});
    const auto listed = drive({"press=Menu", "await=Greeting code, iOS"});
    ASSERT_TRUE(listed);

    const auto opened = drive({"press=Greeting code, iOS", "await=print(\"Hello\")"});
    ASSERT_TRUE(opened);
    EXPECT_TRUE(
        showsInOrder(*opened, {"Show me a greeting", "Here it is:", "print(\"Hello\")", "Run it in a playground."}));
    EXPECT_TRUE(drive({"await=Run it in a playground."}, "ViruviRedaro")) << "the main window shows it too";

    // The reply's own copy control is the third, after the earlier answer's and its code card's.
    const auto answered = drive({"click=Message", "type=Say it again", "press=Send",
                                 "await^=This is a replayed answer from the local server", "absent=Stop",
                                 "count=3|Copy", "presslast=Copy"});
    ASSERT_TRUE(answered);
    const QRegularExpression reply("^This is a replayed answer from the local server");
    const QString copied = clipboardMatching(reply);
    EXPECT_TRUE(reply.match(copied).hasMatch()) << copied.toStdString();
}

// "-demoPhone=docs" opens a new conversation that makes documents: a request is answered from the
// recorded tool reply, shown working and then done, with the document in its card.
TEST_F(SignedInPhone, TheDocsSwitchMakesADocumentFromTheRecordedAnswer)
{
    start({"-demoPhone=docs"});
    const auto made = drive({"click=Message", "type=An onboarding guide for new volunteers", "press=Send",
                             "await^=Docs is at work", "await=Volunteer onboarding guide"});
    ASSERT_TRUE(made);
    EXPECT_TRUE(showsInOrder(*made, {"An onboarding guide for new volunteers",
                                     "Docs is done, Volunteer onboarding guide", "Volunteer onboarding guide",
                                     "Welcome aboard", "This is a replayed deliverable from the local server"}));
}
