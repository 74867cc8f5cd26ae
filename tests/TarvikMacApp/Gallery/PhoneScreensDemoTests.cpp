/*
 * Runs the gallery's versions of the phone screens in a test host, with taps and typed text
 * standing in for a person. Most tests follow data both ways: a change made on the page is looked
 * up in the central model or its stores, and a change made there is looked for on the page once it
 * has drawn again. Leaving a page goes through callbacks, which the fixture counts or records
 * instead of opening windows. The switch lookup, the project name and the choice of an earlier
 * snapshot are checked without a page.
 */
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikKit/Usage/TokenMeter.hpp"
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/ControlCentreDemo.hpp"
#include "TarvikMacApp/Gallery/PhoneScreensDemo.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikMacApp/SelfTest/SampleContent.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/DesignSystem/AppReviewPrompt.hpp"
#include "TarvikUI/Team/TeamModel.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace phone_screens_demo_tests {

using tarvik::views::ColorScheme;
using tarvik::views::ColorSchemeKey;
using tarvik::views::EnvironmentValues;
using tarvik::views::label;
using tarvik::views::TestHost;
using tarvik::views::text;

// The pages over a central model of the test's own; the windows they would open are recorded.
class PhoneScreensDemoTest : public MacModelTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because makeModel() belongs to it.
        MacModelTest::SetUp();
        model = makeModel();
    }

    // The callbacks hold `this`, so a page built with this host must not outlive the fixture; the
    // pages here are locals of the test bodies and go first.
    TarvikPhoneDemo::Host host()
    {
        return {.openGallery = [this](const std::string& flag) { opened.push_back(flag); },
                .raiseMain = [this] { ++raised; },
                .openMaking = [] {}};
    }

    // Draws the page afresh for both schemes, so "gallery-usage" gives "gallery-usage-light" and
    // "gallery-usage-dark". It takes a new page, not the tapped one, so the picture shows what the
    // model holds and nothing half typed.
    static void render(const tarvik::views::View& page, const std::string& name)
    {
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            TestHost shown(page, {390, 844}, EnvironmentValues().with<ColorSchemeKey>(scheme));
            tarvik::testing::writeRender(shown, name + (scheme == ColorScheme::dark ? "-dark" : "-light"));
        }
    }

    std::unique_ptr<TarvikMacModel> model;
    std::vector<std::string> opened;
    int raised = 0;
    int closed = 0;
};

TEST(PhoneScreensDemoSwitches, EachEarlierScreenHasItsSwitchAndAnUnknownOneStaysUnknown)
{
    for (const char* flag : {"-demoSignIn", "-demoUsage", "-demoSkills", "-demoTeamScreen", "-demoIntegrations",
                             "-demoPairing", "-demoControlCentre", "-demoReviewPrompt"}) {
        const auto known = tarvik::gallerySwitch(flag);
        ASSERT_TRUE(known) << flag;
        EXPECT_FALSE(known->help.empty()) << flag;
    }
    // Near misses of the switches above: one letter more, one less, a value glued on, and the
    // front part of "-demoTeamScreen". A lookup by prefix would let some of them through.
    for (const char* unknown : {"-demoUsages", "-demoSkill", "-demoPairing=1", "-demoTeam"})
        EXPECT_FALSE(tarvik::gallerySwitch(unknown)) << unknown;
}

TEST_F(PhoneScreensDemoTest, TheUsagePageShowsTheSettingsLedgerAndTheWalletsBalanceAndCloses)
{
    TestHost page(TarvikPhoneScreensDemo::usage(*model, [this] { ++closed; }), {390, 844});
    EXPECT_TRUE(page.contains(text(TarvikL10n::s("usage.empty"))));
    // The balance line is drawn even with nothing to show, as a zero and not as a gap.
    EXPECT_TRUE(page.contains(text(TarvikL10n::s("usage.left", {0LL})))) << "signed out there is no balance";

    // The sample days are laid out from the test clock, so the ledger does not depend on the day
    // the test runs.
    const TarvikUsageLedger ledger = TarvikMacSelfTest::Samples::fortnightLedger(clock.now());
    model->library.mutate([&](TarvikMacLibrary& library) { library.settings.ledger = ledger; });
    model->wallet.note(42);
    // The page was built before the ledger and the balance changed. Finding the new numbers after
    // this frame shows that it follows the model and not a copy taken when it was made.
    page.frame();
    EXPECT_TRUE(page.contains(text(TarvikL10n::s("usage.left", {42LL}))));
    EXPECT_TRUE(page.contains(text(TarvikL10n::s("usage.total", {TarvikTokenFormat::shortText(ledger.total())}))));
    EXPECT_FALSE(page.contains(text(TarvikL10n::s("usage.empty"))));
    page.find(label("Close")).tap();
    EXPECT_EQ(closed, 1);
    render(TarvikPhoneScreensDemo::usage(*model, [] {}), "gallery-usage");
}

TEST_F(PhoneScreensDemoTest, SkillsWrittenAndDeletedOnTheSkillsPageAreSoInTheSkillStore)
{
    TarvikSkill kept{tarvik::Uuid::random(),        "Keep", "keep", "What it is.", "Do it.", "sparkles",
                     TarvikSkill::Source::written()};
    // Saved before the page is built, so this skill is the first in the store and the one written
    // on the page becomes index 1.
    model->skillStore.save(kept);
    TestHost page(TarvikPhoneScreensDemo::skills(*model, [this] { ++closed; }), {390, 1300});
    EXPECT_TRUE(page.contains(text("Keep")));

    page.find(text(TarvikL10n::s("skills.add"))).tap();
    page.frame();
    page.find(label(TarvikL10n::s("skills.editor.name.placeholder"))).type("Pre mortem");
    page.find(label(TarvikL10n::s("skills.editor.instructions"))).type("Imagine it failed.");
    page.frame();
    page.find(text(TarvikL10n::s("skills.editor.save"))).tap();
    page.frame();
    ASSERT_EQ(model->skillStore.skills().size(), 2u);
    // The command is derived from the typed name: "Pre mortem" is put in lower case and its space
    // becomes a hyphen.
    EXPECT_EQ(model->skillStore.skills()[1].command, "pre-mortem");
    EXPECT_EQ(model->skillStore.skills()[1].instructions, "Imagine it failed.");

    page.find(text("Keep")).tap();
    page.frame();
    page.find(text(TarvikL10n::s("skills.editor.delete"))).tap();
    page.frame();
    // The first tap does not delete yet. The same words are then on the page again, and back()
    // takes the last match, which is the one that carries the deletion out.
    page.findAll(text(TarvikL10n::s("skills.editor.delete"))).back().tap();
    page.frame();
    ASSERT_EQ(model->skillStore.skills().size(), 1u);
    EXPECT_EQ(model->skillStore.skills()[0].command, "pre-mortem");
    EXPECT_FALSE(model->skillStore.has("keep")) << "written to the store, not only shown";
    render(TarvikPhoneScreensDemo::skills(*model, [] {}), "gallery-skills");
}

TEST_F(PhoneScreensDemoTest, TheTeamPageTogglesTheCentralRosterAndHandsQuestionsAndNewAgentsOn)
{
    const auto& entry = TarvikAgentRoster::builtIn().front();
    // The agent has to be hired before the page is built for its row to be there to tap.
    model->team.get()->hire(entry);
    TestHost page(TarvikPhoneScreensDemo::team(*model, host(), [this] { ++closed; }), {390, 1400});
    // The row is found by its accessibility label, the name and the localized role joined by a
    // comma, so a change to that format breaks this lookup.
    page.find(label(entry.look.name + ", " + entry.look.localizedRole())).tap();
    EXPECT_TRUE(model->team.peek()->isWorking(entry.look.id));

    // The button draws its title in capitals and the search compares the drawn text, so the
    // expected words are put in capitals too.
    page.find(tarvik::views::text(tarvik::text::uppercased(TarvikL10n::s("team.create")))).tap();
    EXPECT_EQ(opened, std::vector<std::string>{"-demoCreateAgent"});

    page.find(label(TarvikL10n::s("queue.ask"))).tap();
    // This types into the page and not into a found field, so it relies on the tap before it
    // having put the focus in the question field.
    page.type("Who is free?");
    page.find(label(TarvikL10n::s("queue.send"))).tap();
    EXPECT_EQ(raised, 1);
    // The new chat may already be open or still be waiting to be opened, and either will do. The
    // open one is looked at first.
    const auto chat = model->openChat() ? model->openChat() : model->pendingChat.peek();
    ASSERT_TRUE(chat) << "the question opened the assistant's chat";
    ASSERT_FALSE(chat->turns.empty());
    EXPECT_EQ(chat->turns.front().text, "Who is free?");
    render(TarvikPhoneScreensDemo::team(*model, host(), [] {}), "gallery-team");
}

TEST_F(PhoneScreensDemoTest, TheIntegrationsPageKeepsTheGitHubTokenInTheSettings)
{
    tarvik::testing::LoopbackServer github;
    github.reply("/user/repos", {.body = R"([{"id":1,"full_name":"ada/atlas","private":false,)"
                                         R"("clone_url":"https://github.com/ada/atlas.git",)"
                                         R"("updated_at":"2026-01-01T00:00:00Z"}])"});
    // Set before the page exists, so that its requests go to the loopback server. Being declared
    // after the server, the override is undone before the server goes away.
    tarvik::testing::ScopedEnvironment api{"TARVIK_GITHUB_API", github.url("")};
    TestHost page(TarvikPhoneScreensDemo::integrations(*model, [this] { ++closed; }), {390, 1000});
    // Nothing is paired until a phone is connected to this computer.
    EXPECT_TRUE(page.contains(text(TarvikL10n::s("integrations.mac.unpaired"))));
    EXPECT_FALSE(page.contains(text(TarvikL10n::s("integrations.mac.paired"))));
    model->link = TarvikLinkState::connected("Ada's phone");
    page.advance(0.05);
    EXPECT_TRUE(page.contains(text(TarvikL10n::s("integrations.mac.paired"))));
    // Back to an idle link, so the token steps below run without a paired phone.
    model->link = TarvikLinkState::idle();
    page.advance(0.05);
    // The spaces around the token are there to be trimmed: the settings must hold "ghp_token"
    // alone.
    page.find(label(TarvikL10n::s("integrations.github.token"))).type("  ghp_token ");
    page.find(text(TarvikL10n::s("integrations.connect"))).tap();
    // Read straight after the tap, so the token is kept without waiting for the server's answer.
    EXPECT_EQ(model->library.peek().settings.githubToken, "ghp_token");
    // The list of repositories arrives as posted work. The loop gives up after 50 waits, so a
    // missing answer fails the check below instead of hanging the test.
    for (int attempt = 0; attempt < 50 && !page.contains(text("ada/atlas")); ++attempt)
        page.waitForPosted();
    EXPECT_TRUE(page.contains(text("ada/atlas")));
    page.find(text(TarvikL10n::s("integrations.disconnect"))).tap();
    // Disconnecting leaves no token at all, which is not the same as an empty one.
    EXPECT_EQ(model->library.peek().settings.githubToken, std::nullopt);
}

TEST_F(PhoneScreensDemoTest, TheReviewPromptPageCountsAsksAndMarksReviewedInItsDefaults)
{
    // The first check needs this suite to begin without a counted build.
    const auto defaults = tarvik::UserDefaults::suite("gallery-review-test");
    TestHost page(TarvikPhoneScreensDemo::reviewPrompt(defaults, &clock, [this] { ++closed; }), {390, 844});
    const auto count = text(TarvikL10n::s("reviewprompt.count"));
    const auto ask = text(TarvikL10n::s("reviewprompt.ask"));
    EXPECT_FALSE(page.find(ask).isEnabled()) << "no build counted yet";
    page.find(count).tap();
    page.find(count).tap();
    EXPECT_TRUE(page.contains(text("2")));
    EXPECT_TRUE(page.find(ask).isEnabled());
    // A second prompt over the same defaults and clock has to agree with the page, which it can do
    // only if the count was written there and not kept in the page.
    EXPECT_TRUE(TarvikAppReviewPrompt(defaults, clock).shouldPrompt()) << "counted in the defaults";
    page.find(ask).tap();
    EXPECT_FALSE(page.find(ask).isEnabled()) << "asked: not again for 48 hours";
    // Moves by exactly the interval, so a wait of just that length is already long enough.
    clock.advance(TarvikAppReviewPrompt::interval);
    page.find(count).tap();
    EXPECT_TRUE(page.find(ask).isEnabled());
    page.find(text(TarvikL10n::s("reviewprompt.done"))).tap();
    // Neither the count nor the time has changed since asking was last possible, so it is the
    // reviewed mark that turns the button off.
    EXPECT_FALSE(page.find(ask).isEnabled());
    EXPECT_TRUE(TarvikAppReviewPrompt(defaults, clock).hasReviewed());
    render(TarvikPhoneScreensDemo::reviewPrompt(defaults, &clock, [] {}), "gallery-review-prompt");
}

// Wraps a brain as a snapshot and leaves the other fields at their defaults, since these tests
// tell snapshots apart by their brain.
TarvikSnapshot snapshotOf(const TarvikBrain& brain)
{
    TarvikSnapshot snapshot;
    snapshot.brain = brain;
    return snapshot;
}

TEST(ControlCentreDemoName, IsTheFoldersLastComponentElseTheBrainsName)
{
    TarvikBrain brain;
    brain.name = "atlas-brain";
    // The path wins over the brain, and a slash at its end is ignored. "/" has no last component,
    // so the brain's name stands in, and with neither path nor brain the name is empty.
    const struct {
        std::optional<std::string> path;
        const TarvikBrain* brain;
        const char* name;
    } cases[] = {
        {"/work/atlas", &brain, "atlas"},      {"/work/atlas/", nullptr, "atlas"}, {"/", &brain, "atlas-brain"},
        {std::nullopt, &brain, "atlas-brain"}, {std::nullopt, nullptr, ""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikControlCentreDemo::projectName(each.path, each.brain), each.name) << each.path.value_or("-");
}

TEST_F(PhoneScreensDemoTest, TheControlCentreShowsTheBrainChecksAgainstTheLastDifferentSnapshotAndDismisses)
{
    TestHost empty(TarvikControlCentreDemo::make(*model, [] {}), {390, 844});
    EXPECT_FALSE(empty.contains(text(TarvikL10n::s("core.dismiss")))) << "no brain, no findings";

    const auto part = [](const char* id, bool tested) {
        return TarvikComponent{.id = id,
                               .name = std::string("Part ") + id,
                               .tests = tested ? std::vector<std::string>{"t"} : std::vector<std::string>{}};
    };
    TarvikBrain earlier;
    earlier.components = {part("a", true)};
    TarvikBrain now;
    now.name = "atlas";
    // Against the earlier brain, b and c are new, which makes the growth 2. Only c has no test,
    // which makes the other finding 1.
    now.components = {part("a", true), part("b", true), part("c", false)};
    // The newest snapshot holds the brain shown; the growth is counted from the one before it.
    model->snapshots = std::vector<TarvikSnapshot>{snapshotOf(earlier), snapshotOf(now)};
    model->brain = now;
    ASSERT_EQ(TarvikControlCentreDemo::earlier(now, model->snapshots.peek()), earlier);
    // The only snapshot equals the brain shown, so there is nothing to compare with and no growth
    // to report.
    EXPECT_EQ(TarvikControlCentreDemo::earlier(now, {snapshotOf(now)}), std::nullopt);

    TestHost page(TarvikControlCentreDemo::make(*model, [this] { ++closed; }), {390, 1400});
    EXPECT_TRUE(page.contains(text("atlas")));
    EXPECT_TRUE(page.contains(text("1 parts have no test")));
    EXPECT_TRUE(page.contains(text("The system grew by 2 parts")));
    tarvik::testing::writeRender(page, "gallery-control-centre");
    // Each finding has its own dismiss button, so the words match more than once and the last one
    // is tapped.
    page.findAll(text(TarvikL10n::s("core.dismiss"))).back().tap();
    page.frame();
    // Adding the two answers gives 1 only when exactly one finding is left, whichever of them it
    // is.
    EXPECT_EQ(page.contains(text("1 parts have no test")) + page.contains(text("The system grew by 2 parts")), 1)
        << "one dismissed, one left";
    page.find(label("Close")).tap();
    EXPECT_EQ(closed, 1);
}

} // namespace phone_screens_demo_tests
