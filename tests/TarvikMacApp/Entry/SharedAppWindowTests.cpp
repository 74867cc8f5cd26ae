/*
 * Opens shared apps the way a person would, from a link, a code or the running program, and checks
 * the output, the windows and what the backend then holds. The tests publish a sample document
 * through the share client and start the built program, either with Qt's offscreen platform or on
 * an X server of its own where shell tools look for the windows. Two tests stay inside the test
 * process: one feeds an oversized document from a loopback server, the other drives the window's
 * sheets through a view host. There, work finished in the background shows up only once the main
 * queue is drained.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"
#include "Support/XServer.hpp"
#include "TarvikMacApp/AppWindows/AppWindowSheets.hpp"
#include "TarvikMacApp/AppWindows/AppWindows.hpp"
#include "TarvikMacApp/Entry/PlayAppLaunch.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/DocumentBudget.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/Sharing/PublishName.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// Kept in a namespace of their own, since test files are compiled together.
namespace sharedAppWindowTests {

using tarvik::Process;

// The real local backend, and the built application opening shared apps from it.
class SharedAppWindowTest : public tarvik::testing::HostedClientFixture {
protected:
    // The base setup comes first because the folders are made under its `home`.
    void SetUp() override
    {
        HostedClientFixture::SetUp();
        std::filesystem::create_directories(runtime() / "viruviredaro");
        // The XDG rules ask for a runtime folder that its owner alone can enter, and a newly made
        // folder usually grants more than that.
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
        std::filesystem::permissions(runtime() / "viruviredaro", std::filesystem::perms::owner_all);
    }

    std::filesystem::path runtime() const { return home.path() / "runtime"; }

    // Builds the options but starts nothing, so a caller can still add to them, as the `-playapp`
    // test does with the Qt platform. Program runs from one test share the same home and runtime
    // folders, which lets a second start find the first.
    Process::Options launch(std::vector<std::string> arguments) const
    {
        Process::Options options;
        // The program's path goes in front because the first argument is what gets run.
        arguments.insert(arguments.begin(), TARVIK_VIRUVIREDARO);
        options.arguments = std::move(arguments);
        options.environment = {{"TARVIK_HOME", home.path().string()},
                               {"TARVIK_SECRETS", "file"},
                               {"TARVIK_BACKEND_URL", server->url()},
                               {"TARVIK_BACKEND_KEY", server->publishableKey()},
                               {"XDG_RUNTIME_DIR", runtime().string()},
                               {"TMPDIR", home.path().string()},
                               {"PATH", "/usr/bin:/bin"}};
        // Hands on LeakSanitizer's options when the test run has them, so that the child is
        // checked under the same settings.
        if (const char* leaks = std::getenv("LSAN_OPTIONS"))
            options.environment["LSAN_OPTIONS"] = leaks;
        options.timeout = std::chrono::seconds(100);
        return options;
    }

    static void needDesktopTools()
    {
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/zbarimg"})
            if (!std::filesystem::exists(tool))
                GTEST_SKIP() << tool << " is missing; scripts/setup installs it";
    }
};

// The same app must play from each of the three spellings: the full link, the bare code and the
// program's own address scheme.
TEST_F(SharedAppWindowTest, PlayAppTakesASharedAppsLinkOrCodeAndSaysPlainlyWhenThereIsNone)
{
    const TarvikAppDocument document = TarvikAppExample::habitTracker();
    const std::string link = TarvikShareClient::publish(document);
    const std::string code = *TarvikShareClient::code(link);
    for (const std::string& source : {link, code, "viruviredaro://a/" + code}) {
        auto options = launch({"-playapp", source, "-nopreview"});
        // Qt's offscreen platform needs no display, so this test runs without the desktop tools.
        options.environment["QT_QPA_PLATFORM"] = "offscreen";
        const auto played = Process::run(options);
        EXPECT_EQ(played.exitCode, 0) << source << ": " << played.output;
        EXPECT_TRUE(played.output.starts_with("App: " + document.name + "\n")) << played.output;
    }
    // Has the shape of a code, so it is looked up and not found, which is status 1 and a sentence
    // instead of an app.
    auto options = launch({"-playapp", "NOSUCH00", "-nopreview"});
    options.environment["QT_QPA_PLATFORM"] = "offscreen";
    const auto missing = Process::run(options);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output, "Cannot play NOSUCH00: " + TarvikL10n::s("share.error.notfound") + "\n");
}

TEST(PlayAppSource, ReadsAsACodeOnlyWhatCannotBeAFileOrAnExample)
{
    const std::optional<std::string> none;
    // A bare word with no dot, slash or `example:` in front counts as a code, and a share link
    // gives up its last part. `habits.tarvikapp` shows that an extension alone is enough to make
    // it a file, even without a folder in front.
    const struct {
        const char* source;
        std::optional<std::string> code;
    } cases[] = {
        {"K7M2Q9XA", "K7M2Q9XA"},
        {"my-weather", "my-weather"},
        {"https://viruviredaro.app/a/K7M2Q9XA", "K7M2Q9XA"},
        {"viruviredaro://a/my-weather", "my-weather"},
        {"example:habitTracker", none},
        {"apps/habits.tarvikapp", none},
        {"habits.tarvikapp", none},
        {"", none},
    };
    for (const auto& attempt : cases)
        EXPECT_EQ(TarvikPlayAppLaunch::sharedCode(attempt.source), attempt.code) << attempt.source;
}

TEST_F(SharedAppWindowTest, ALinkHandedToTheRunningApplicationOpensTheAppInAWindowOfItsOwn)
{
    needDesktopTools();
    const TarvikAppDocument document = TarvikAppExample::habitTracker();
    const std::string link = TarvikShareClient::publish(document);
    const std::string code = *TarvikShareClient::code(link);
    // In the script `$1` is the program, `$2` the link and `$3` the app's name. Each step has its
    // own exit status: 2 when the main window never shows, 3 when the second start fails, 4 when
    // the app's window never shows, 5 when the first process is gone by then. The last `wait`
    // returns the program's own status, so 0 also means that it ended properly on the signal.
    const auto opened = tarvik::testing::onXServerOfItsOwn(
        launch({}),
        "\"$1\" >/dev/null 2>&1 &\napp=$!\n"
        "timeout 60 xdotool search --sync --onlyvisible --name '^ViruviRedaro$' >/dev/null || exit 2\n"
        // A second start hands the link over and ends.
        "\"$1\" \"$2\" || exit 3\n"
        "timeout 60 xdotool search --sync --onlyvisible --name \"^$3\\$\" >/dev/null || exit 4\n"
        "kill -0 \"$app\" || exit 5\n"
        "kill -TERM \"$app\"\nwait \"$app\"\n",
        {TARVIK_VIRUVIREDARO, "viruviredaro://a/" + code, document.name}, "1280x1000x24");
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
}

TEST_F(SharedAppWindowTest, RunOnDeviceShowsACodeThatReadsBackToALinkOfTheSameApp)
{
    needDesktopTools();
    // Links of a backend that serves only this computer show no code for a phone: the links are
    // made for a site a phone reaches, as a published backend's are.
    const std::string site = TarvikShareClient::vanityHost();
    // Written to the secrets file, not set in this process, because the child has to read it.
    tarvik::FileSecretStore(tarvik::folders::appFolder() / "secrets.json")
        .set(TarvikKeychain::service, "share.linkhost", site);
    const TarvikAppDocument document = TarvikAppExample::habitTracker();
    const auto shot = home.path() / "run.png";
    // A window can be visible before its code is drawn, so the capture is repeated until `zbarimg`
    // can read it. The decoded text is left beside the picture for the checks below; status 2
    // means that the window never came.
    const auto scanned = tarvik::testing::onXServerOfItsOwn(
        launch({}),
        "\"$1\" -playapp example:habitTracker -sheet run >/dev/null 2>&1 &\napp=$!\n"
        "window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Habits$' | head -n 1)\n"
        "[ -n \"$window\" ] || exit 2\n"
        "shot=$2\nwaitUntil 'import -window \"$window\" \"$shot\" && zbarimg --quiet --raw \"$shot\" >\"$shot.txt\" "
        "2>/dev/null'\n"
        "kill -TERM \"$app\"\nwait \"$app\"\n",
        {TARVIK_VIRUVIREDARO, shot.string()}, "1280x1000x24");
    ASSERT_EQ(scanned.exitCode, 0) << scanned.output;
    // `zbarimg` ends its output with a line break, which is no part of the link.
    std::string read = tarvik::readFileIfPresent(shot.string() + ".txt").value_or("");
    while (read.ends_with('\n'))
        read.pop_back();
    const auto code = TarvikShareClient::code(read);
    ASSERT_TRUE(code) << "read from the window: \"" << read << "\"";
    EXPECT_TRUE(read.starts_with(site)) << read;
    // The link names a site the test does not contact. The code alone is looked up in the local
    // backend, which shows that the program published the same document.
    EXPECT_EQ(TarvikShareClient::fetch(*code), document);
}

// A shared app handed to the running application as a link, its document one column of
// dividers past what a window may build: the fetch is refused with the sentence the person is
// shown where the link was, and no window is opened for it.
TEST(SharedAppLink, ASharedAppPastTheBudgetIsRefusedWithASentenceAndOpensNoWindow)
{
    const tarvik::testing::TarvikHome home;
    // An in-memory store keeps this test, which runs in its own process, away from the desktop
    // keychain.
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    tarvik::testing::LoopbackServer backend;
    const tarvik::testing::ScopedEnvironment address{"TARVIK_BACKEND_URL", backend.url("")};
    const tarvik::testing::ScopedEnvironment key{"TARVIK_BACKEND_KEY", "publishable-test-key"};
    // The expected sentence writes its numbers with commas, as in 10,001, so the locale must be
    // one that groups digits this way.
    const tarvik::testing::ScopedEnvironment locale{"LC_ALL", "en_US.UTF-8"};
    constexpr std::size_t dividers = TarvikDocumentBudget::mostElements;
    // One divider is already in the text, so the loop starts at 1 and the column ends up with
    // exactly `mostElements` of them. The column counts as well: 10,000 dividers and 1 column are
    // 10,001 elements, one too many.
    std::string column = R"({"divider":{}})";
    for (std::size_t i = 1; i < dividers; ++i)
        column += R"(,{"divider":{}})";
    backend.reply("/rest/v1/shared_apps",
                  {.body = R"([{"document":{"name":"Lines","screens":[{"id":"s","title":"S","root":{"column":)"
                           R"({"spacing":0,"_1":[)" +
                           column + "]}}}]}}]"});

    TarvikAppWindows windows;
    std::optional<std::string> said;
    windows.openShared("LINES123", [&said](const std::string& failure) { said = failure; });
    // The fetch answers through the main queue, which nothing else drains here. The loop ends on a
    // refusal or on an opened window, so a wrong outcome is seen at once instead of after the full
    // 60 rounds.
    for (int wait = 0; wait < 60 && !said && windows.count() == 0; ++wait)
        tarvik::MainQueue::shared().waitAndDrain(std::chrono::seconds(1));
    EXPECT_EQ(windows.count(), 0u);
    EXPECT_EQ(said, TarvikL10n::s("app.budget.elements", {"10,001", "10,000"}));
}

} // namespace sharedAppWindowTests

namespace sharedAppWindowTests {

using namespace tarvik::views;

// The app window's own sheets, driven as the output actions drive them, against the real backend.
class AppWindowSheetsTest : public tarvik::testing::HostedClientFixture {};

// Publishes the document twice, first under a web name and then through the run sheet, and fetches
// it back both times. Both sheets belong to one store, so the first is closed before the second is
// presented.
TEST_F(AppWindowSheetsTest, PublishUnderAWebNameAndRunOnDeviceGoThroughTheBackend)
{
    const TarvikAppDocument document = TarvikAppExample::habitTracker();
    const auto store = std::make_shared<TarvikAppStore>(document);
    TestHost host(TarvikAppWindowSheets::window(Text("The app"), store), {440, 900});
    // Drains both queues in turn until the condition holds, for at most 200 rounds of up to 110
    // ms, about 22 seconds. Its return value must be checked, as it gives up quietly.
    const auto settle = [&](const std::function<bool()>& done) {
        // The sheets' work ends on the application's main queue, the views' answers on the host's.
        for (int round = 0; round < 200 && !done(); ++round) {
            tarvik::MainQueue::shared().waitAndDrain(std::chrono::milliseconds(100));
            host.waitForPosted(std::chrono::milliseconds(10));
        }
        return done();
    };

    presentWebPublish(store);
    // A frame is needed after presenting, so that the sheet is laid out before its button is
    // looked for.
    host.frame();
    // Nothing is typed into the sheet, so the name it offers must be this same suggestion for the
    // address below to appear.
    const std::string name = TarvikPublishName::suggestion(document.name);
    host.find(text(TarvikL10n::s("publish.action"))).tap();
    const std::string address = TarvikShareClient::shareURL(name);
    ASSERT_TRUE(settle([&] { return host.contains(text(address)); })) << "published under " << name;
    EXPECT_EQ(TarvikShareClient::fetch(name), document);
    host.find(id("publish.close")).tap();
    host.frame();

    presentRunOnDevice(store);
    host.frame();
    const auto sheets = TarvikAppWindowSheets::of(store);
    ASSERT_TRUE(sheets);
    // The link is empty until publishing has finished, so the checks that dereference it have to
    // come after this wait.
    ASSERT_TRUE(settle([&] { return sheets->runLink.peek().has_value(); }));
    const auto code = TarvikShareClient::code(*sheets->runLink.peek());
    ASSERT_TRUE(code);
    EXPECT_TRUE(host.contains(text(*sheets->runLink.peek())));
    EXPECT_EQ(TarvikShareClient::fetch(*code), document);
}

} // namespace sharedAppWindowTests
