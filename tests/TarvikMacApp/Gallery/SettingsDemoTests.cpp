/*
 * Tests the gallery's settings and scheduled-tasks pages, first over a scratch model and then, for
 * deleting an account, against the local backend. The pages hand their results to the model's
 * library, to recorded callbacks or to state shared by the whole run: the appearance, the project
 * list and the scheduled tasks. A test that changes this shared state puts it back at its end,
 * since the next test would see it. The deletion test also has to run two sources of posted work,
 * the page's and the model's.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/TapInView.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/ScheduledDemo.hpp"
#include "TarvikMacApp/Gallery/SettingsDemo.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/SupabaseSession.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace settings_demo_test {

using namespace tarvik::views;

// Shows the colour scheme the gallery's appearance hands it.
struct SchemeProbe {
    // Turns the scheme into words, because a test host can search for text but not for a colour
    // scheme.
    View body(ViewContext& context) const
    {
        return Text(context.env<ColorSchemeKey>() == ColorScheme::dark ? "scheme dark" : "scheme light");
    }
};

} // namespace settings_demo_test

using namespace settings_demo_test;
using tarvik::views::label;
using tarvik::views::text;

TEST(GallerySwitches, OpenSettingsAndScheduledTasks)
{
    for (const char* flag : {"-demoSettings", "-demoScheduled"})
        EXPECT_TRUE(tarvik::gallerySwitch(flag)) << flag;
}

TEST_F(MacModelTest, TheSettingsPageShowsThePersonOpensTheOtherWindowsAndSetsTheGalleryScheme)
{
    auto model = makeModel();
    // Filled in before the page is built, so the first frame already has a person and a model to
    // show.
    model->library.mutate([](TarvikMacLibrary& library) {
        library.settings.displayName = "Ada Lovelace";
        library.settings.handle = "ada";
        library.settings.modelName = "Claude Opus 5";
    });
    std::vector<std::string> opened;
    int closed = 0;
    // Without a client the page is signed out, which is why no delete row may appear further down.
    TestHost host(
        TarvikSettingsDemo::make(
            *model, {.openGallery = [&opened](const std::string& flag) { opened.push_back(flag); }, .client = nullptr},
            [&closed] { ++closed; }),
        {390, 844});
    // A second window, sharing nothing with the page but the gallery's appearance. If its words
    // change after a tap in the first, the choice reached the whole gallery. Its own scheme is
    // light, which is what "system" must fall back to.
    TestHost probe(TarvikGalleryAppearance::applied(View(SchemeProbe{})), {200, 100},
                   EnvironmentValues().with<ColorSchemeKey>(ColorScheme::light));
    EXPECT_TRUE(host.contains(text("Ada Lovelace")));
    EXPECT_TRUE(host.contains(text("@ada")));
    EXPECT_TRUE(host.contains(text("Claude Opus 5")));
    EXPECT_TRUE(host.contains(text(TarvikSettingsScreen::bundleVersionWithBuild())));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("account.delete")))) << "signed out there is no account to delete";

    // The rows are tapped in this order and the flags are compared in the same order. The
    // computer's row opens the pairing page.
    for (const char* row : {"settings.profile", "settings.mac", "settings.usage", "settings.integrations"})
        tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s(row)));
    EXPECT_EQ(opened, (std::vector<std::string>{"-demoProfile", "-demoPairing", "-demoUsage", "-demoIntegrations"}));

    tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s("settings.appearance.dark")));
    probe.advance(0.1);
    EXPECT_TRUE(probe.contains(text("scheme dark")));
    // Besides being checked, this leaves the appearance without an override for the tests that
    // follow.
    tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s("settings.appearance.system")));
    probe.advance(0.1);
    EXPECT_TRUE(probe.contains(text("scheme light"))) << "the window's own scheme again";

    tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s("model.sheet.title")));
    host.find(text("GPT-5.5")).tap();
    // Gives the sheet time to finish before the choice is read from the library.
    host.advance(1);
    EXPECT_EQ(model->library.peek().settings.modelName, "GPT-5.5");

    tarvik::testing::tapScrolledIntoView(host, label(TarvikL10n::s("common.close")));
    EXPECT_EQ(closed, 1);
}

TEST_F(MacModelTest, TheScheduledPageAimsAtTheRunsProjectsAndKeepsItsTasksForTheRun)
{
    auto model = makeModel();
    // With a single project in the run, the new task must aim at it without one being picked, as
    // the destination name checked below shows.
    TarvikGalleryProjects::shared().projects.set(
        {TarvikProject(tarvik::Uuid::random(), "Orbit", TarvikProjectKind::app, "", std::nullopt, {}, "Today", false)});
    // Tasks are kept for the whole run, so any from an earlier test are cleared before counting.
    TarvikScheduledDemo::runTasks().set({});
    {
        TestHost host(TarvikScheduledDemo::make(*model, [] {}), {390, 844});
        host.find(text(TarvikL10n::s("scheduled.new"))).tap();
        host.advance(1);
        host.find(label(TarvikL10n::s("scheduled.field.task.placeholder"))).type("Sum up the week");
        host.find(tarvik::views::id("scheduled.create")).tap();
        host.advance(1);
    }
    ASSERT_EQ(TarvikScheduledDemo::runTasks().peek().size(), 1u);
    EXPECT_EQ(TarvikScheduledDemo::runTasks().peek().front().destinationName, "Orbit");
    TestHost again(TarvikScheduledDemo::make(*model, [] {}), {390, 844});
    EXPECT_TRUE(again.contains(text("Sum up the week"))) << "a new window shows the run's tasks";
    // Both lists outlive this test and are emptied for the next one.
    TarvikScheduledDemo::runTasks().set({});
    TarvikGalleryProjects::shared().projects.set({});
}

namespace settings_demo_test {

// The settings page against the real local backend: deleting the account asks the backend with the
// signed-in token, after the confirmation, then signs out.
class SettingsDeleteTest : public tarvik::testing::HostedClientFixture {
protected:
    // Fixture members outlive the model, a local of the test that is handed pointers to both.
    tarvik::MainQueue queue;
    tarvik::ManualClock clock{tarvik::Date{5000}};
};

} // namespace settings_demo_test

TEST_F(SettingsDeleteTest, DeletingTheAccountAsksTheBackendThenSignsOut)
{
    auto model = std::make_unique<TarvikMacModel>(
        TarvikMacLibraryStore::url(), std::nullopt,
        TarvikMacModel::Services{&queue, session, &clock, TarvikMacChatRun::Connection::standard()});
    // Lets the model finish restoring before a session is put in place. The loop also ends when a
    // wait runs nothing, so a restore that never finishes cannot keep it going.
    while (model->restoring.peek() && queue.waitAndDrain(std::chrono::seconds(60)) > 0) {}
    // Signing in is put together by hand from three parts: the stored session, its refresh token
    // in the keychain under the account's key, and the stage the page reads. No code is mailed or
    // typed.
    const auto ada = storeSession("ada@example.org");
    TarvikKeychain::set(ada.refresh, TarvikOrbAuth::refreshAccount);
    model->auth.setStage(TarvikOrbAuth::Stage::signedIn("ada@example.org"));

    TestHost host(
        TarvikSettingsDemo::make(*model, {.openGallery = [](const std::string&) {}, .client = session}, [] {}),
        {390, 844});
    EXPECT_TRUE(host.contains(text("ada@example.org")));
    tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s("account.delete")));
    // The first tap only asks; the deletion starts with this one.
    host.find(text(TarvikL10n::s("account.delete.confirm"))).tap();
    // The backend's answer and the sign-out can come through the page's posted work or the model's
    // queue, so each round runs both and then draws. With nothing arriving, 300 rounds of 100 ms
    // and 10 ms give up after about 33 seconds.
    for (int round = 0; round < 300 && model->auth.stage().kind != TarvikOrbAuth::Stage::Kind::signedOut; ++round) {
        host.waitForPosted(std::chrono::milliseconds(100));
        queue.waitAndDrain(std::chrono::milliseconds(10));
        host.frame();
    }
    EXPECT_EQ(model->auth.stage().kind, TarvikOrbAuth::Stage::Kind::signedOut);
    // The account is gone: its refresh token renews nothing any more.
    EXPECT_THROW(TarvikSupabaseSession::refresh(*session), std::exception);
}
