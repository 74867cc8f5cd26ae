/*
 * Drives the attach sheet through a test host and checks its root, the two levels it can open
 * (connectors and plugins) and the callbacks that report a choice to the owner. Connections are
 * read from the keychain, which the fixture swaps for an in-memory store, so a test connects a
 * kind just by writing its accounts. The fixture's sheet() binds the mode and records callbacks in
 * the fixture's own members. Tests that change level advance the host before they look for the new
 * content, and a few build on the connection an earlier step left in the store.
 */
#include "TarvikUI/Composer/AttachSheet.hpp"

#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Composer/AttachSource.hpp"
#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace attach_sheet_tests {

using namespace tarvik::views;
using Kind = TarvikConnectorKind;
using Level = TarvikAttachSheet::Level;

std::string l10n(std::string_view key)
{
    return TarvikL10n::s(key);
}

// The registry reads connections from the keychain; here the keychain is in memory.
class AttachSheetTest : public ::testing::Test {
protected:
    // The store is shared by the whole process, so each test starts with an empty one and leaves
    // an empty one behind. Without this a connection made in one test would move kinds between the
    // groups of the next.
    void SetUp() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }
    void TearDown() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }

    // Writes one value under the kind's main account and one under its secondary account, whatever
    // the kind, so a caller need not know which kinds want a second value. It counts for the store
    // in use at that moment and is lost when the store is replaced.
    static void connect(Kind kind)
    {
        TarvikKeychain::set("key-1", tarvik::connectorKind::keychainAccount(kind));
        TarvikKeychain::set("https://p.supabase.co", tarvik::connectorKind::secondaryAccount(kind));
    }

    // Makes a sheet wired to the fixture. The callbacks keep a pointer to the fixture, so a host
    // showing the sheet must not outlive the test. Both flags may be set together; the plugins
    // level then wins over the connectors level.
    TarvikAttachSheet sheet(bool pushed = false, bool plugins = false)
    {
        TarvikAttachSheet made;
        made.selectedMode = Binding<TarvikMode>(mode);
        made.debugInitiallyPushed = pushed;
        made.debugInitialPlugins = plugins;
        made.onReference = [this] { ++references; };
        made.onAttach = [this](TarvikAttachSource source) { attached.push_back(source); };
        made.onDismiss = [this] { ++dismissals; };
        return made;
    }

    // Starts on the middle one of three modes, so there is a neighbour to move to on either side.
    Tracked<TarvikMode> mode{TarvikMode::build};
    int references = 0;
    // A list and not a count, so that a source reported twice or in the wrong order shows up in
    // the comparison.
    std::vector<TarvikAttachSource> attached;
    int dismissals = 0;
};

TEST_F(AttachSheetTest, LevelsListTheirKindsSplitByConnection)
{
    const std::vector<Kind> servers{Kind::github, Kind::vercel, Kind::sentry, Kind::linear,  Kind::figma,
                                    Kind::notion, Kind::slack,  Kind::drive,  Kind::calendar};
    const std::vector<Kind> plugins{Kind::resend, Kind::stripe, Kind::supabase, Kind::gmail, Kind::outlook};
    // An empty query and one of only spaces and a tab both mean no filter.
    for (const char* blank : {"", "  \t "}) {
        EXPECT_EQ(TarvikAttachSheet::listing(Level::servers, blank).available, servers);
        EXPECT_EQ(TarvikAttachSheet::listing(Level::plugins, blank).available, plugins);
        EXPECT_TRUE(TarvikAttachSheet::listing(Level::servers, blank).connected.empty());
    }
    // Figma is connected before GitHub, the reverse of the order expected below, so a list sorted
    // by the time of connection would fail.
    connect(Kind::figma);
    connect(Kind::github);
    for (const Kind kind : plugins)
        connect(kind);
    const auto serverListing = TarvikAttachSheet::listing(Level::servers, "");
    EXPECT_EQ(serverListing.connected, (std::vector{Kind::github, Kind::figma})) << "in declaration order";
    // Nine servers less the two connected ones; a connected kind leaves the available group
    // instead of showing in both.
    EXPECT_EQ(serverListing.available.size(), 7u);
    EXPECT_EQ(TarvikAttachSheet::listing(Level::plugins, "").connected, plugins);
    EXPECT_TRUE(TarvikAttachSheet::listing(Level::plugins, "").available.empty());
}

TEST_F(AttachSheetTest, SearchMatchesTitlesThenSummaries)
{
    // Joins both groups of a listing, connected kinds first, so that the search checks depend on
    // the query alone and not on what is connected.
    auto all = [](Level level, std::string_view query) {
        const auto listing = TarvikAttachSheet::listing(level, query);
        std::vector<Kind> kinds = listing.connected;
        kinds.insert(kinds.end(), listing.available.begin(), listing.available.end());
        return kinds;
    };
    const std::string stripeTitle = tarvik::connectorKind::title(Kind::stripe);
    EXPECT_EQ(all(Level::plugins, stripeTitle), std::vector{Kind::stripe});
    EXPECT_EQ(all(Level::plugins, "  " + stripeTitle + "\t"), std::vector{Kind::stripe}) << "trimmed";
    EXPECT_EQ(all(Level::plugins, tarvik::text::uppercased(stripeTitle)), std::vector{Kind::stripe}) << "any case";
    EXPECT_TRUE(all(Level::plugins, stripeTitle + "\n").empty()) << "a line break is not trimmed";
    EXPECT_TRUE(all(Level::servers, stripeTitle).empty()) << "each level keeps its own kinds";
    EXPECT_TRUE(all(Level::servers, "zzqx").empty());

    // A word of Sentry's summary that no title holds still finds it.
    const std::string summary = tarvik::connectorKind::summary(Kind::sentry);
    // The word is picked at run time so that the test survives a new wording of the summary. It is
    // the first one longer than four bytes that is part of no connector's title, which leaves the
    // summary as the only place where the search can find it.
    std::string word;
    for (std::string_view candidate : tarvik::text::splitDroppingEmpty(summary, ' ')) {
        bool inATitle = false;
        for (const Kind kind : tarvik::connectorKind::allCases())
            inATitle = inATitle ||
                       tarvik::text::localizedCaseInsensitiveContains(tarvik::connectorKind::title(kind), candidate);
        if (!inATitle && candidate.size() > 4) {
            word = std::string(candidate);
            break;
        }
    }
    // Without this the test could pass for no reason: an empty query lists the whole level, Sentry
    // included.
    ASSERT_FALSE(word.empty()) << summary;
    // Other summaries may hold the same word, so only Sentry's presence is checked and not the
    // full result.
    const auto found = all(Level::servers, word);
    EXPECT_NE(std::ranges::find(found, Kind::sentry), found.end()) << word;
}

TEST_F(AttachSheetTest, OpensOnTheLevelItsFlagsAsk)
{
    struct Case {
        bool pushed;
        bool plugins;
        std::string title;
        bool searchField;
    };
    // The plugins flag opens its level even when the pushed flag is off, as the third case shows,
    // and with both set its title is the one on screen.
    const Case cases[] = {{false, false, l10n("attach.title"), false},
                          {true, false, l10n("mcp.sheet.title"), true},
                          {false, true, l10n("plugins.title"), true},
                          {true, true, l10n("plugins.title"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TestHost host(View(sheet(c.pushed, c.plugins)), {390, 844});
        EXPECT_TRUE(host.contains(text(c.title)));
        // The back button and the search field belong to the opened levels, so one expected value
        // serves for both checks.
        EXPECT_EQ(host.contains(label(l10n("sheet.action.back"))), c.searchField);
        EXPECT_EQ(host.contains(kind("TextField")), c.searchField);
        EXPECT_EQ(host.contains(text(l10n("plugins.intro"))), c.plugins);
    }
}

TEST_F(AttachSheetTest, GoingBackEmptiesTheSearchAndEscapeClosesOnlyTheRoot)
{
    TestHost host(View(sheet()), {390, 844});
    host.find(text(l10n("mcp.sheet.title"))).tap();
    // Lets the change of level finish before its content is looked for.
    host.advance(1);
    EXPECT_TRUE(host.contains(text(l10n("mcp.footer.privacy"))));
    host.find(kind("TextField")).tap();
    // GitHub's title holds these letters and Slack's does not, so the pair of checks below shows
    // that the filter is in force.
    host.type("git");
    EXPECT_TRUE(host.contains(text(tarvik::connectorKind::title(Kind::github))));
    EXPECT_FALSE(host.contains(text(tarvik::connectorKind::title(Kind::slack))));
    host.find(label(l10n("sheet.action.back"))).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(text(l10n("attach.title"))));

    host.find(text(l10n("context.source.plugins.title"))).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(text(tarvik::connectorKind::title(Kind::stripe)))) << "no search carried over";
    host.press(Key::escape);
    host.advance(1);
    EXPECT_EQ(dismissals, 0) << "escape on a level goes back";
    EXPECT_TRUE(host.contains(text(l10n("attach.title"))));
    // The first escape was used up by the level, so this second one on the root is the first that
    // reaches onDismiss.
    host.press(Key::escape);
    EXPECT_EQ(dismissals, 1);
}

TEST_F(AttachSheetTest, TheModeTier)
{
    TestHost host(View(sheet()), {390, 844});
    auto tier = host.find(label(l10n("context.section.mode")));
    // The spoken value gives the mode's name and its place counted from one: build is 2 of 3.
    EXPECT_EQ(tier.accessibility().value,
              TarvikL10n::s("context.mode.a11y.selected", {tarvik::localizedName(TarvikMode::build), 2, 3}));
    EXPECT_EQ(tier.accessibility().hint, tarvik::localizedDetail(TarvikMode::build));

    host.find(id("plan")).tap();
    EXPECT_EQ(mode.peek(), TarvikMode::plan);
    host.advance(1);
    EXPECT_TRUE(host.contains(text(tarvik::localizedDetail(TarvikMode::plan))));

    struct Step {
        AccessibilityAdjustment adjustment;
        TarvikMode after;
    };
    // Starts from plan, chosen by the tap above. The steps stop at both ends and do not wrap: a
    // decrement on plan stays on plan, and the second increment on thinking stays on thinking.
    const Step steps[] = {{AccessibilityAdjustment::decrement, TarvikMode::plan},
                          {AccessibilityAdjustment::increment, TarvikMode::build},
                          {AccessibilityAdjustment::increment, TarvikMode::thinking},
                          {AccessibilityAdjustment::increment, TarvikMode::thinking},
                          {AccessibilityAdjustment::decrement, TarvikMode::build}};
    for (const auto& step : steps) {
        // The tier is looked up anew and a frame is drawn after each step, so that every
        // adjustment starts from the mode the one before it left.
        accessibilityAdjustment(host.find(label(l10n("context.section.mode"))))(step.adjustment);
        host.frame();
        EXPECT_EQ(mode.peek(), step.after);
    }
}

TEST_F(AttachSheetTest, TheTilesAndTheirActionsReportTheirSource)
{
    TestHost host(View(sheet()), {390, 844});
    host.find(id("screens")).tap();
    EXPECT_EQ(attached, std::vector{TarvikAttachSource::screens}) << "once";

    auto tier = host.find(label(l10n("attach.section.attach")));
    const std::vector<std::string> names = tier.accessibility().actions;
    // Stops here on a wrong count, since the loop below and names[1] index both lists by it.
    ASSERT_EQ(names.size(), tarvik::allAttachSources.size());
    for (std::size_t index = 0; index < names.size(); ++index)
        EXPECT_EQ(names[index], tarvik::localizedLabel(tarvik::allAttachSources[index]));
    // A named action has to do what a tap on its tile does. The second name is that of photos,
    // which is therefore added after the screens tap.
    tier.performAccessibilityAction(names[1]);
    EXPECT_EQ(attached, (std::vector{TarvikAttachSource::screens, TarvikAttachSource::photos}));
    // The tiles have no current value to step through, unlike the mode tier, so no adjustment is
    // offered.
    EXPECT_FALSE(accessibilityAdjustment(tier));
}

TEST_F(AttachSheetTest, EachConnectorOpensItsOwnSheet)
{
    // These four open a sheet without the key sheet's button; the other kinds must show it.
    const std::set<Kind> accounts{Kind::calendar, Kind::drive, Kind::gmail, Kind::outlook};
    for (const Kind kind : tarvik::connectorKind::allCases()) {
        SCOPED_TRACE(tarvik::rawName(kind));
        // The category tells which level lists the kind. The two flags passed to sheet() are
        // opposites, so exactly one level is asked for and the row can be found there.
        const bool plugins = tarvik::connectorKind::category(kind) == tarvik::connectorKind::Category::capability;
        TestHost host(View(sheet(!plugins, plugins)), {390, 844});
        host.find(id(std::string(tarvik::rawName(kind)))).tap();
        host.advance(1);
        // A key sheet may finish opening on a worker: wait for it, long enough for a busy machine.
        const bool keySheet = !accounts.contains(kind);
        // Gives up after 100 rounds of up to 100 milliseconds, about ten seconds, and ends early
        // once the button shows. For the four account kinds the condition is false from the start,
        // so nothing is waited for.
        for (int round = 0; keySheet && round < 100 && !host.contains(text("Test and save")); ++round) {
            host.waitForPosted(std::chrono::milliseconds(100));
            host.advance(1);
        }
        EXPECT_EQ(host.contains(text("Test and save")), keySheet) << "the key sheet";
    }
}

TEST_F(AttachSheetTest, TheFigmaRowConnectsThenImports)
{
    {
        SCOPED_TRACE("closed without a connection");
        TestHost host(View(sheet()), {390, 844});
        // This text stands in the Figma row only while Figma is not connected.
        EXPECT_TRUE(host.contains(text(l10n("context.source.figma.value"))));
        host.find(text(l10n("context.source.figma.title"))).tap();
        host.advance(1);
        EXPECT_TRUE(host.contains(text(tarvik::connectorKind::title(Kind::figma))));
        // Several Close buttons can be present when one sheet covers another; the last one found
        // belongs to the sheet on top.
        host.findAll(label("Close")).back().tap();
        host.advance(1);
        EXPECT_FALSE(host.contains(text(l10n("figma.import.intro"))));
        // A connection made later through the connectors list does not open the import either.
        host.find(text(l10n("mcp.sheet.title"))).tap();
        host.advance(1);
        host.find(id("figma")).tap();
        host.advance(1);
        // The connection appears while the key sheet is open, but that sheet was reached through
        // the connectors list. Only the root's Figma row leads on to the import.
        connect(Kind::figma);
        host.findAll(label("Close")).back().tap();
        host.advance(1);
        EXPECT_FALSE(host.contains(text(l10n("figma.import.intro"))));
    }
    // Forgets the connection made above; with it the next block would begin connected and skip the
    // key sheet it is about.
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    {
        SCOPED_TRACE("connected in the key sheet");
        TestHost host(View(sheet()), {390, 844});
        host.find(text(l10n("context.source.figma.title"))).tap();
        host.advance(1);
        // Stands for a key saved in the open sheet. Closing that sheet is what makes the Figma row
        // look at the connection again and go on to the import.
        connect(Kind::figma);
        host.findAll(label("Close")).back().tap();
        host.advance(1);
        EXPECT_TRUE(host.contains(text(l10n("figma.import.intro"))));
    }
    {
        SCOPED_TRACE("already connected");
        // Relies on the connection the block before left in the store, so the two blocks cannot
        // change places.
        TestHost host(View(sheet()), {390, 844});
        EXPECT_FALSE(host.contains(text(l10n("context.source.figma.value")))) << "a check instead";
        host.find(text(l10n("context.source.figma.title"))).tap();
        host.advance(1);
        EXPECT_TRUE(host.contains(text(l10n("figma.import.intro"))));
    }
}

// Shows the sheet through tarvikAttachSheet, as a screen would, and notes whether the sheet was
// still open when the reference callback ran. The log is not owned and must outlive the host.
struct AttachOwner {
    Binding<bool> open;
    Binding<TarvikMode> mode;
    std::vector<bool>* openWhenCalled;

    View body() const
    {
        // The pointer and the binding are copied into the callback, so it does not depend on this
        // view value still existing when the row is tapped. The copied binding still reads the
        // same tracked flag.
        auto log = openWhenCalled;
        const auto flag = open;
        TarvikAttachSheetCallbacks callbacks;
        callbacks.onReference = [log, flag] { log->push_back(flag.get()); };
        return tarvikAttachSheet(Color::white, open, mode, TarvikPlatform::ios, std::nullopt, false, std::nullopt,
                                 callbacks);
    }
};

TEST_F(AttachSheetTest, ThePresenterClosesBeforeItReports)
{
    Tracked<bool> open{true};
    std::vector<bool> openWhenCalled;
    TestHost host(View(AttachOwner{Binding<bool>(open), Binding<TarvikMode>(mode), &openWhenCalled}), {390, 844});
    host.advance(1);
    host.find(text(l10n("attach.reference"))).tap();
    // One entry that is false: the callback ran once, and the flag had already been cleared by
    // then. An owner can thus present something else from it without two sheets being open.
    EXPECT_EQ(openWhenCalled, std::vector{false});
    EXPECT_FALSE(open.peek());
}

TEST_F(AttachSheetTest, Renders)
{
    // One kind is connected on each level, GitHub among the connectors and Stripe among the
    // plugins, so both images show a connected and an available group.
    connect(Kind::github);
    connect(Kind::stripe);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "";
        const auto environment = EnvironmentValues().with<ColorSchemeKey>(scheme);
        TestHost root(View(sheet()), {390, 844}, environment);
        tarvik::testing::expectTextsDrawn(root, {l10n("attach.title"), l10n("context.source.figma.title")});
        tarvik::testing::writeRender(root, "attach-sheet" + suffix);
        TestHost servers(View(sheet(true)), {390, 844}, environment);
        tarvik::testing::expectTextsDrawn(servers,
                                          {l10n("mcp.section.connected"), tarvik::connectorKind::title(Kind::vercel)});
        tarvik::testing::writeRender(servers, "attach-sheet-connectors" + suffix);
        TestHost plugins(View(sheet(false, true)), {390, 844}, environment);
        tarvik::testing::expectTextsDrawn(plugins, {l10n("plugins.intro"), l10n("plugins.section.available")});
        tarvik::testing::writeRender(plugins, "attach-sheet-plugins" + suffix);
    }
}

} // namespace attach_sheet_tests
