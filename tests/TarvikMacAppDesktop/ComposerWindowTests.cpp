#include "ApplicationEnvironment.hpp"
#include "BackendSupport/BackendFixture.hpp"
#include "DesktopScript.hpp"
#include "Support/FolderEvents.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/NoisePicture.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Connectors/Connector.hpp"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

class ComposerWindow : public PrivateDesktopTest {};

namespace composerWindowTests {

bool names(const QJsonArray& elements, const QString& name)
{
    for (const auto& element : elements)
        if (element.toObject()["name"].toString() == name)
            return true;
    return false;
}

// Whether the library the application keeps under `folder` names `text`.
bool libraryHolds(const QTemporaryDir& folder, const QByteArray& text)
{
    QDirIterator files(folder.path(), {"library*.json"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

// The events of one of the backend's shipped recordings, each with the blank line that ends it.
std::vector<std::string> shippedEvents(const std::filesystem::path& relative)
{
    std::ifstream file(std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays" / relative);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::string> events;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\n\n", start);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
        events.push_back(text.substr(start, stop - start) + (end == std::string::npos ? "\n\n" : ""));
        start = stop;
    }
    return events;
}

// The text of the last user message of an Anthropic request: its content as one string or as
// text blocks.
std::string lastUserText(const tarvik::json::Value& request)
{
    const auto& content = request.at("messages").back().at("content");
    if (content.is_string())
        return content.get<std::string>();
    std::string text;
    for (const auto& block : content)
        if (block.value("type", "") == "text")
            text += block.value("text", "");
    return text;
}

} // namespace composerWindowTests

using namespace composerWindowTests;

// The composer window signed in to the local backend on loopback, which has its model calls
// answered by a stand-in provider that records each request and replays the shipped recording of
// an app build; a Stripe key is kept on this computer.
class ComposerWindowSignedIn : public tarvik::testing::BackendFixture {
protected:
    static constexpr const char* email = "ada@example.org";
    static constexpr const char* stripeKey = "pk_test_kept_on_this_computer_only";

    void SetUp() override
    {
        if (!onPrivateDesktop())
            GTEST_SKIP()
                << "needs the desktop of tests/TarvikViewsDesktop/run-on-private-desktop (ctest runs it there)";
        if (!std::filesystem::exists("/usr/bin/xdotool"))
            GTEST_SKIP() << "xdotool is missing; scripts/setup installs it";
        ASSERT_TRUE(runtime.isValid());
        provider.replyChunked("/v1/messages", shippedEvents("anthropic/envelope.sse"),
                              {.contentType = "text/event-stream"});
        start([this](tarvik::backend::BackendOptions& options) { forwardModelsTo(provider, options); });
        const tarvik::testing::SignedIn user = signIn(email);
        tarvik::FileSecretStore secrets(tarvik::folders::appFolder() / "secrets.json");
        const std::string service(TarvikKeychain::service);
        secrets.set(service, TarvikOrbAuth::emailAccount, email);
        secrets.set(service, TarvikOrbAuth::refreshAccount, user.refresh);
        secrets.set(service, tarvik::connectorKind::keychainAccount(TarvikConnectorKind::stripe), stripeKey);
    }

    void launch(QProcess& application, const QStringList& arguments)
    {
        QProcessEnvironment environment = applicationEnvironment(runtime);
        environment.insert("TARVIK_HOME", QString::fromStdString(home.path().string()));
        environment.insert("TARVIK_SECRETS", "file");
        environment.insert("TARVIK_BACKEND_URL", QString::fromStdString(server->url()));
        environment.insert("TARVIK_BACKEND_KEY", QString::fromStdString(server->publishableKey()));
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.start(TARVIK_VIRUVIREDARO, arguments);
        ASSERT_TRUE(application.waitForStarted());
    }

    // The requests that reached the model provider.
    std::vector<tarvik::testing::LoopbackRequest> modelCalls() const
    {
        std::vector<tarvik::testing::LoopbackRequest> calls;
        for (const auto& request : provider.requests())
            if (request.target.starts_with("/v1/messages"))
                calls.push_back(request);
        return calls;
    }

    tarvik::testing::LoopbackServer provider;
    QTemporaryDir runtime;
};

// "-demoComposer" opens the composer window; its model pill opens the model sheet, and a model
// chosen there closes it, shows in the pill with its own default effort and becomes the settings'
// model, kept with the library for the next start.
TEST_F(ComposerWindow, TheModelSheetChangesTheSettingsModel)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess application;
    application.setProcessEnvironment(applicationEnvironment(folder));
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-demoComposer"});
    ASSERT_TRUE(application.waitForStarted());
    std::optional<QJsonArray> shown;
    std::optional<QJsonArray> tree;
    {
        DesktopScript driver("drive_accessible_window.py",
                             {QString::number(application.processId()), "Composer", "press=Model, Claude Opus 5, Fast",
                              "await=Thinking level", "press=Grok 4.3", "await=Model, Grok 4.3, Medium"});
        if (const auto first = driver.waitFor("tree"))
            tree = (*first)["tree"].toArray();
        if (const auto after = driver.waitFor("after"))
            shown = (*after)["after"].toArray();
        else if (const auto error = driver.waitFor("error"))
            ADD_FAILURE() << (*error)["error"].toString().toStdString() << " in "
                          << QJsonDocument(tree.value_or(QJsonArray())).toJson().toStdString();
        else
            ADD_FAILURE() << driver.errors().toStdString();
    }
    // The library is written a moment after the change.
    tarvik::testing::waitForChangeIn(folder.path().toStdString(), [&] { return libraryHolds(folder, "\"Grok 4.3\""); });
    application.terminate();
    EXPECT_TRUE(application.waitForFinished(60'000));
    ASSERT_TRUE(tree);
    EXPECT_TRUE(names(*tree, "Message")) << "the composer's text field";
    ASSERT_TRUE(shown);
    EXPECT_FALSE(names(*shown, "Thinking level")) << "choosing a model closes the sheet";

    EXPECT_TRUE(libraryHolds(folder, "\"Grok 4.3\"")) << "the settings keep the chosen model";
}

// Typed into the window as a person types: "@" lists the run's project and the pick puts its
// token in the text, "/" lists the skills and the pick becomes a chip, "#stri" offers Stripe; in
// plan mode "build it" meets the mode gate, and switching builds through the backend. The brief
// the backend receives holds what was typed, the skill's block, the project fenced as data and
// the Stripe block with its setting's placeholder, never the key; the build asks for Build, not
// Plan; the made app plays in a preview window of its own.
TEST_F(ComposerWindowSignedIn, AMentionASkillAndATagTypedInReachTheBuildPastTheModeGate)
{
    QProcess application;
    ASSERT_NO_FATAL_FAILURE(launch(application, {"-demoComposer", "-demoNewProject"}));
    EXPECT_TRUE(driveWindow(application, "New project",
                            {"press=Create project", "click=Project name", "type=Orbit", "keys=Return",
                             "absent=Project name", "await=Orbit"}));
    const auto composed = driveWindow(application, "Composer",
                                      {"click=Message", "type=make @Or", "await=Mentions", "press=Orbit",
                                       "absent=Mentions", "type=/", "await=Steel-man the other side",
                                       "press=Pre-mortem", "absent=Steel-man the other side", "type= #stri",
                                       "await=Connectors", "press=Stripe", "absent=Connectors"});
    ASSERT_TRUE(composed);
    EXPECT_TRUE(names(*composed, "Pre-mortem")) << "the picked skill shows as a chip";
    const auto made = driveWindow(application, "Composer",
                                  {"press=Attach a photo", "act=Mode|Decrease", "presslast=Close", "absent=Add",
                                   "click=Message", "keys=ctrl+End", "type=build it", "keys=ctrl+Return",
                                   "await=Switch to Build?", "await=Stay in Plan", "press=Switch to Build",
                                   "absent=Switch to Build?", "await=Made: playing in the preview window"});
    EXPECT_TRUE(made);
    EXPECT_TRUE(driveWindow(application, "Pampered Paws", {})) << "the made app plays in a window of its own";
    application.terminate();
    EXPECT_TRUE(application.waitForFinished(60'000));

    const auto calls = modelCalls();
    ASSERT_FALSE(calls.empty()) << "the build reached the provider through the backend";
    const std::string body = calls.front().body;
    const tarvik::json::Value request = tarvik::json::parse(body);
    // The builder's prompt, with the brief the composer assembled.
    const std::string brief = lastUserText(request);
    // The skill chip goes as its command before the words typed.
    for (const char* part :
         {"\n/pre-mortem make @\"Orbit\" #stripe build it\n", "### Skill /pre-mortem \u2014 Pre-mortem\n",
          "assume it is six months later and the thing failed", "\u2014 What the message mentions \u2014\n<<<BEGIN",
          "from the mention @\"Orbit\">>>\nThe project Orbit, of the kind App.",
          "\u2014 Plugins to wire into this project \u2014", "- Stripe (#stripe): CONNECTED."})
        EXPECT_NE(brief.find(part), std::string::npos) << part << " missing from:\n" << brief;
    EXPECT_EQ(body.find(stripeKey), std::string::npos) << "the key stays on this computer";
    EXPECT_NE(body.find("Mode: Build."), std::string::npos) << "the gate switched the build to Build";
    EXPECT_EQ(body.find("Mode: Plan."), std::string::npos);
}

// A picture over what one build may send is refused with the sentence that says so, before the
// backend or the provider is asked anything, though this computer is signed in.
TEST_F(ComposerWindowSignedIn, APictureOverTheBuildsBoundIsRefusedBeforeAnyCall)
{
    // About 1 MiB of PNG.
    const QImage noise = tarvik::testing::noisePicture();
    const QString picture = runtime.filePath("big.png");
    ASSERT_TRUE(noise.save(picture));
    ASSERT_GT(QFile(picture).size(), 700 * 1024);

    QProcess application;
    ASSERT_NO_FATAL_FAILURE(launch(application, {"-demoComposer"}));
    EXPECT_TRUE(driveWindow(application, "Composer", {"press=Attach a photo", "act=Attach|Photos"}));
    EXPECT_TRUE(driveWindow(application, "Open", {"type=" + picture, "keys=Return", "gone"}));
    const auto refused = driveWindow(application, "Composer",
                                     {"await=big.png", "click=Message", "type=a gallery of these", "keys=ctrl+Return",
                                      "await^=The pictures come to "});
    application.terminate();
    EXPECT_TRUE(application.waitForFinished(60'000));
    ASSERT_TRUE(refused);
    bool said = false;
    for (const auto& element : *refused)
        said = said || element.toObject()["name"].toString().endsWith(", more than the 700 KiB a build can send.");
    EXPECT_TRUE(said);
    EXPECT_TRUE(modelCalls().empty());
}
