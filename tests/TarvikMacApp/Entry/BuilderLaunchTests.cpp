#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/TarvikHome.hpp"
#include "Support/XServer.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/AppWindows/PlayAppWindow.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <regex>

// Kept in a namespace of their own, since test files are compiled together.
namespace builderLaunchTests {

using namespace tarvik::views;
using tarvik::Process;

// The real local backend answering from the shipped recordings, and the built application run
// against it as a person signed in on this computer, with no provider key of their own.
class BuilderLaunchTest : public tarvik::testing::HostedClientFixture {
protected:
    void SetUp() override
    {
        configureBackend = shippedRecordings();
        HostedClientFixture::SetUp();
    }

    void signInOnThisComputer()
    {
        const auto user = signIn("ada@example.org");
        tarvik::FileSecretStore store(tarvik::folders::appFolder() / "secrets.json");
        store.set(TarvikKeychain::service, TarvikOrbAuth::emailAccount, "ada@example.org");
        store.set(TarvikKeychain::service, TarvikOrbAuth::refreshAccount, user.refresh);
    }

    Process::Options launch(std::vector<std::string> arguments)
    {
        Process::Options options;
        arguments.insert(arguments.begin(), TARVIK_VIRUVIREDARO);
        options.arguments = std::move(arguments);
        options.environment = {{"TARVIK_HOME", home.path().string()}, {"TARVIK_SECRETS", "file"},
                               {"TARVIK_BACKEND_URL", server->url()}, {"TARVIK_BACKEND_KEY", server->publishableKey()},
                               {"TMPDIR", home.path().string()},      {"PATH", "/usr/bin:/bin"}};
        if (const char* leaks = std::getenv("LSAN_OPTIONS"))
            options.environment["LSAN_OPTIONS"] = leaks;
        options.timeout = std::chrono::seconds(100);
        return options;
    }
};

TEST_F(BuilderLaunchTest, MakeToolPrintsTheDeliverableThenItsTitleExtensionAndThought)
{
    const auto stranger = Process::run(launch({"-maketool", "docs", "An onboarding guide for new volunteers"}));
    EXPECT_EQ(stranger.exitCode, 1) << stranger.output;
    EXPECT_EQ(stranger.output,
              "tool failed: " + TarvikAgentError::missingProviderKey("Anthropic").errorDescription() + "\n");

    signInOnThisComputer();
    const auto made = Process::run(launch({"-maketool", "docs", "An onboarding guide for new volunteers"}));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_TRUE(made.output.starts_with("# Welcome aboard\n\nThis is a replayed deliverable")) << made.output;
    EXPECT_TRUE(made.output.ends_with("The volunteer lead \u2014 no question is too small.\n"
                                      "Title: Volunteer onboarding guide\n"
                                      "File extension: md\n"
                                      "Thought: Replayed answer (no live model answered): a one-page guide to a "
                                      "volunteer's first week.\n"))
        << made.output;

    // Any presentation brief gets the recorded deck, not a chat's reply.
    const auto deck = Process::run(launch({"-maketool", "presentation", "Our plans for the spring, for the board"}));
    ASSERT_EQ(deck.exitCode, 0) << deck.output;
    EXPECT_TRUE(deck.output.starts_with("# Replayed presentation\n")) << deck.output;
    EXPECT_NE(deck.output.find("\n---\n\n## Next steps\n"), std::string::npos) << deck.output;
    EXPECT_NE(deck.output.find("\nTitle: Replayed presentation\nFile extension: md\n"), std::string::npos)
        << deck.output;

    const auto unknown = Process::run(launch({"-maketool", "chess", "A board"}));
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("There is no tool called \"chess\". Name one of: presentation, docs,"),
              std::string::npos)
        << unknown.output;
}

TEST_F(BuilderLaunchTest, MakeToolLeavesThePersonsOwnKeyAsItFoundIt)
{
    tarvik::FileSecretStore store(tarvik::folders::appFolder() / "secrets.json");
    store.set(TarvikKeychain::service, TarvikAppBuilderAgent::keychainAccount, "sk-ant-kept");
    // The person's own key goes to the provider directly: here a port nothing listens on.
    int closedPort = 0;
    {
        const tarvik::testing::LoopbackServer gone;
        closedPort = gone.port();
    }
    auto options = launch({"-maketool", "docs", "A short guide"});
    options.environment["TARVIK_ANTHROPIC_API"] = "http://127.0.0.1:" + std::to_string(closedPort);
    const auto failed = Process::run(options);
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_EQ(store.get(TarvikKeychain::service, TarvikAppBuilderAgent::keychainAccount), "sk-ant-kept");
}

// Where the recorded walk's button is drawn on the phone's screen, as a fraction of the screen,
// with the walk's earlier screens opened and nothing scrolled: measured in a test host of the
// window's size.
Point buttonOnScreen(const std::shared_ptr<TarvikAppStore>& store, const std::string& label)
{
    const Size window = TarvikPlayAppPreview::windowSize(TarvikPreviewDevice::phone);
    const auto drive = std::make_shared<TarvikPlayAppDrive>("Forge", Color{0.7, 0.3, 0.2, 1}, store);
    TestHost host(View(TarvikPlayAppPreview{store, TarvikPreviewDevice::phone, drive}), window);
    host.advance(0.05);
    for (const char* screen : {"home", "services", "booking"})
        drive->open(screen);
    host.advance(1);
    const Rect frame = host.find(text(label)).frame();
    const double margin = TarvikPlayAppPreview::margin;
    const Size screen{window.width - 2 * margin, window.height - 2 * margin};
    return {(frame.midX() - margin) / screen.width, (frame.midY() - margin) / screen.height};
}

// The saved data of the app of that name under `home`; null when nothing was saved.
tarvik::json::Value savedData(const std::filesystem::path& home, const std::string& app)
{
    const std::string persistence = std::string(TarvikAppStore::keyPrefix) + app;
    const auto file = home / ".config/ViruviRedaro" / (TarvikAppStore::suiteName(persistence) + ".json");
    const auto text = tarvik::readFileIfPresent(file);
    if (!text)
        return nullptr;
    const auto saved = tarvik::json::parse(*text);
    return saved.contains(persistence) ? saved.at(persistence) : tarvik::json::Value();
}

// The rows of a collection the app of that name saved under `home`, as saved.
tarvik::json::Value savedRows(const std::filesystem::path& home, const std::string& app, const std::string& collection)
{
    const auto saved = savedData(home, app);
    if (!saved.is_object() || !saved.at("collections").contains(collection))
        return tarvik::json::Value::array();
    return saved.at("collections").at(collection);
}

// A state value the app of that name saved under `home`.
std::optional<std::string> savedState(const std::filesystem::path& home, const std::string& app, const std::string& key)
{
    const auto saved = savedData(home, app);
    if (!saved.is_object() || !saved.at("state").contains(key))
        return std::nullopt;
    return tarvik::json::Coding<TarvikValue>::decode(saved.at("state").at(key), tarvik::json::Path()).asText();
}

TEST_F(BuilderLaunchTest, DrivePlaysTheRecordedWalkOnTheRecordedAppInItsWindow)
{
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
        if (!std::filesystem::exists(tool))
            GTEST_SKIP() << tool << " is missing; scripts/setup installs it";
    // The app the recordings build, as a package.
    storeSession("ada@example.org");
    const TarvikAppBuilderAgent agent(std::string(), session);
    const auto envelope = tarvik::json::parse(
        agent.converse({{"user", "A salon.\n\nReturn the envelope JSON only."}}, "SYS", {}, std::nullopt));
    const auto document = tarvik::json::decode<TarvikAppDocument>(envelope.at("document"));
    const auto package = TarvikAppPackage::write(document);
    signInOnThisComputer();

    Process::Options run = launch({});
    const std::string output = (home.path() / "drive.txt").string();
    const auto walked = tarvik::testing::onXServerOfItsOwn(
        std::move(run),
        // The app's lines come through a pipe, each kept in the file as it is read, until the walk's
        // end is among them; the pipe stays open until the app has ended, so it never writes into
        // a closed one.
        "mkfifo \"$3.lines\"\n\"$1\" -playapp \"$2\" -drive >\"$3.lines\" 2>&1 &\napp=$!\nexec 3<\"$3.lines\"\n"
        "while IFS= read -r line <&3; do\n  printf '%s\\n' \"$line\" >>\"$3\"\n"
        "  case \"$line\" in 'Walk ended'* | 'Walk stopped'* | 'Walk failed'*) break ;; esac\ndone\n"
        "kill -TERM \"$app\"\ncat <&3 >>\"$3\"\nwait \"$app\"\n",
        {TARVIK_VIRUVIREDARO, package.string(), output}, "1280x1000x24");
    const std::string printed = tarvik::readFileIfPresent(output).value_or("");
    ASSERT_EQ(walked.exitCode, 0) << walked.output << printed;

    // Each step is printed as its cursor comes, and the walk plays to its end.
    EXPECT_NE(printed.find("Walk: 6 steps\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Step 4: type \"Pepper\" into chosenPet: \"Name the pet.\": cursor at "), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("\nWalk ended\n"), std::string::npos) << printed;

    // The cursor went onto the plan's button, which lies below the phone's screen until the screen
    // scrolled it into view: the cursor is drawn inside the screen, level with the button.
    std::smatch tap;
    ASSERT_TRUE(std::regex_search(printed, tap,
                                  std::regex("Step 5: tap \"Review booking\": \"Then review the booking.\": cursor "
                                             "at ([0-9.]+), ([0-9.]+)\n")))
        << printed;
    const Point button = buttonOnScreen(std::make_shared<TarvikAppStore>(document, "tarvik.app.drive.plan"),
                                        "Review booking");
    ASSERT_GT(button.y, 1) << "the button starts below the screen";
    EXPECT_NEAR(std::stod(tap[1]), button.x, 0.01) << printed;
    EXPECT_GT(std::stod(tap[2]), 0.5) << printed;
    EXPECT_LT(std::stod(tap[2]), 1) << printed;
    EXPECT_NE(printed.find("Step 6: tap \"Confirm booking\": "), std::string::npos) << printed;

    // The typed name reached the app, and the confirmed booking added a row holding it.
    EXPECT_EQ(savedState(home.path(), document.name, "chosenPet"), "Pepper");
    const auto rows = savedRows(home.path(), document.name, "appointments");
    ASSERT_EQ(rows.size(), document.collections.front().records->size() + 1) << tarvik::json::dump(rows);
    EXPECT_NE(tarvik::json::dump(rows.back()).find("Pepper"), std::string::npos) << tarvik::json::dump(rows);
}

} // namespace builderLaunchTests

namespace builderLaunchTests {

// The window's preview of a walk: the agent's cursor drawn over the app's screen where the session
// puts it, in the agent's colour, and the names the agent was refused listed under the frame.
TEST(PlayAppDrivePreview, DrawsTheAgentsCursorAndTheRefusedNames)
{
    tarvik::testing::TarvikHome home;
    TarvikAppDocument document;
    document.name = "Cursor";
    document.screens = {TarvikScreenDoc("home", "Home", TarvikElement::Column{12, {}})};
    const auto store = std::make_shared<TarvikAppStore>(document, "tarvik.app.cursor");
    const Color tint{0.9, 0.1, 0.1, 1};
    const auto drive = std::make_shared<TarvikPlayAppDrive>("Forge", tint, store);
    const Size window = TarvikPlayAppPreview::windowSize(TarvikPreviewDevice::phone);
    TestHost host(View(TarvikPlayAppPreview{store, TarvikPreviewDevice::phone, drive}), window);
    host.advance(0.05);
    drive->session.cursor = TarvikLiveCursor{"drive.Forge", "Forge: Here.", {0.25, 0.5}, tint};
    host.advance(1);
    const QImage shown = host.render().convertToFormat(QImage::Format_RGB32);
    // Pixels of the agent's colour near the cursor's point, and none in the far corner of the screen.
    const auto tinted = [&](Point centre) {
        int count = 0;
        for (int y = int(centre.y) - 24; y <= int(centre.y) + 24; ++y)
            for (int x = int(centre.x) - 24; x <= int(centre.x) + 24; ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                if (pixel.red() > 180 && pixel.green() < 80 && pixel.blue() < 80)
                    ++count;
            }
        return count;
    };
    const double margin = TarvikPlayAppPreview::margin;
    const Size screen{window.width - 2 * margin, window.height - 2 * margin};
    EXPECT_GT(tinted({margin + 0.25 * screen.width, margin + 0.5 * screen.height}), 40);
    EXPECT_EQ(tinted({margin + 0.8 * screen.width, margin + 0.85 * screen.height}), 0);
    EXPECT_FALSE(host.contains(textContaining("Not in this app")));

    drive->session.refused = std::vector<std::string>{"Save", "Share"};
    host.advance(0.1);
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("drive.refused", {"Save, Share"}))));
}

// A target drawn below the phone's screen is scrolled into view before the agent's cursor comes,
// so that the cursor lands on the control where the screen now shows it.
TEST(PlayAppDrivePreview, ScrollsATargetBelowTheScreenIntoViewBeforeTheCursorComes)
{
    tarvik::testing::TarvikHome home;
    tarvik::ManualMonotonicClock clock;
    tarvik::MainQueue queue{clock};
    const auto store = std::make_shared<TarvikAppStore>(TarvikAppExample::groomingSalon(), "tarvik.app.fold");
    const auto drive = std::make_shared<TarvikPlayAppDrive>("Forge", Color{0.9, 0.1, 0.1, 1}, store, queue);
    const Size window = TarvikPlayAppPreview::windowSize(TarvikPreviewDevice::phone);
    TestHost host(View(TarvikPlayAppPreview{store, TarvikPreviewDevice::phone, drive}), window);
    host.advance(0.05);
    drive->open("booking");
    host.advance(1);
    const std::string label = "Review booking";
    ASSERT_TRUE(drive->session.targets.peek().offScreen(label)) << "the button starts below the screen";

    const TarvikDrivePlan plan{
        {TarvikDriveStep{tarvik::Uuid::random(), "Review it.", TarvikDriveMove(TarvikDriveMove::TapButton{label})}},
        {}};
    drive->session.run(
        plan, store,
        [walker = std::weak_ptr<TarvikPlayAppDrive>(drive)](const std::string& screen) {
            if (const auto drive = walker.lock())
                drive->open(screen);
        },
        std::chrono::milliseconds(900));
    queue.runDueTimers();
    EXPECT_FALSE(drive->session.cursor.peek()) << "no cursor below the screen";
    // The session's own wait never ends here (its clock stands still): only the scroll brings the cursor.
    for (int frame = 0; frame < 10 && !drive->session.cursor.peek(); ++frame)
        host.advance(0.1);

    ASSERT_TRUE(drive->session.cursor.peek());
    const Point cursor = drive->session.cursor.peek()->position;
    EXPECT_GT(cursor.y, 0);
    EXPECT_LT(cursor.y, 1);
    // The cursor is on the button as the preview draws it now.
    const double margin = TarvikPlayAppPreview::margin;
    const Size screen{window.width - 2 * margin, window.height - 2 * margin - TarvikPlayAppPreview::actionsGap -
                                                     TarvikPlayAppPreview::actionsHeight};
    const Rect button = host.find(text(label)).frame();
    EXPECT_NEAR(margin + cursor.x * screen.width, button.midX(), 40);
    EXPECT_NEAR(margin + cursor.y * screen.height, button.midY(), 12);
    EXPECT_LT(button.maxY(), margin + screen.height);
}

} // namespace builderLaunchTests
