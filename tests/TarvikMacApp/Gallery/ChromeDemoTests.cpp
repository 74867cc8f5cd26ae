/*
 * Tests the chrome demo from its launch arguments up to its pixels. The switches are first read as
 * plain data: which screen, blocks, bar, builds and automatic opening they choose. The sample data
 * and the shared state are then tested without a window, with a hand-run scheduler in place of
 * real delays. The remaining tests put the demo in a test host, move its frame clock and look for
 * texts or colours. Time passes there only through the host, so the delays of 0.8 and 0.5 seconds
 * can be checked from both sides.
 */
#include "TarvikMacApp/Gallery/ChromeDemo.hpp"

#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"
#include "TarvikUI/Sharing/Preview.hpp"
#include "TarvikUI/Sidebar/Sidebar.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace chromeDemoTests {

using namespace tarvik::views;
using Screen = ChromeDemoSwitches::Screen;
using Area = ChromeDemoSwitches::ContentArea;
using Args = std::vector<std::string>;

ChromeDemoSwitches switches(Args arguments)
{
    return ChromeDemoSwitches{std::move(arguments)};
}

// The demo as the gallery window holds it, over the given launch arguments.
View demo(const Args& arguments)
{
    return View(ChromeDemoView{}).environment<TarvikGalleryArgumentsKey>(arguments);
}

// Moves the frame clock in small steps, as a window's frames do, so animations begun on the way end.
void settle(TestHost& host, double seconds)
{
    // The sum of the 0.1 steps is rounded, so one extra step can occur. For 1 second, ten steps
    // add up to just under 1 and an eleventh runs. Waits that must end before a delay therefore
    // need some distance from it.
    for (double passed = 0; passed < seconds; passed += 0.1)
        host.advance(0.1);
}

// Whether the drawer is open: the sidebar, always built, lies inside the window only then.
bool drawerShown(TestHost& host)
{
    const auto account = host.findIfAny(text(std::string(ChromeDemoSamples::accountName)));
    // A closed drawer keeps its content left of the window, at a negative x. A missing account
    // name counts as closed too.
    return account && account->frame().x >= 0;
}

void shot(TestHost& host, const std::string& name)
{
    // Pictures are written only when TARVIK_SHOTS names a folder, so an ordinary run leaves no
    // files behind.
    if (const char* folder = std::getenv("TARVIK_SHOTS"))
        host.writePng(std::string(folder) + "/chrome-" + name + ".png", 2);
}

TEST(ChromeDemo, TheFirstMatchingSwitchChoosesTheScreen)
{
    // The order of the arguments does not matter; the screens have a fixed rank of preview,
    // dialog, beta, start and then bare. With "-demoBetaEmpty" before "-demoPreviewPhoto" the
    // preview still wins.
    const struct {
        Args arguments;
        Screen screen;
    } cases[] = {
        {{}, Screen::bare},
        {{"-demoPreview", "-demoDialog"}, Screen::preview},
        {{"-demoBetaEmpty", "-demoPreviewPhoto"}, Screen::preview},
        {{"-demoDialog", "-demoBeta"}, Screen::dialog},
        {{"-demoStart", "-demoUsageLow"}, Screen::dialog},
        {{"-demoBeta", "-demoStart"}, Screen::beta},
        {{"-demoBetaPreflight", "-demoStartSecond"}, Screen::beta},
        {{"-demoStartSecond"}, Screen::start},
        // Whole arguments only: no prefix, no case folding, no value.
        {{"-demoDialogs", "-demodialog", "-demoBeta=1", "--demoStart"}, Screen::bare},
    };
    for (const auto& each : cases) {
        // The trace adds the arguments to a failure message, which otherwise would not tell which
        // row failed.
        SCOPED_TRACE(testing::PrintToString(each.arguments));
        EXPECT_EQ(switches(each.arguments).screen(), each.screen);
    }
    // The start screen is past its first message with "-demoStartSecond" or once a message went.
    EXPECT_FALSE(switches({"-demoStart"}).startScreenAfterFirstMessage(false));
    EXPECT_TRUE(switches({"-demoStart"}).startScreenAfterFirstMessage(true));
    EXPECT_TRUE(switches({"-demoStartSecond"}).startScreenAfterFirstMessage(false));
}

TEST(ChromeDemo, TheConversationSwitchesCombine)
{
    const std::string status = TarvikL10n::s("composer.status.compiling", {47, 120});
    // The expected status below comes from the same lookup as the tested one, so the two could
    // agree even if the numbers were not filled in. These checks rule that out.
    EXPECT_NE(status.find("47"), std::string::npos);
    EXPECT_NE(status.find("120"), std::string::npos);
    // Each switch sets its own part of the screen. With "-demoDialog" and "-demoDialogBuilt"
    // together, the status line comes from the first and the ten blocks of the finished
    // conversation from the second. "-demoVersionsOpen" keeps the five blocks, yet also counts as
    // showing the versions.
    const struct {
        Args arguments;
        std::size_t blocks;
        bool status;
        bool versions;
        bool versionsOpen;
        TarvikComposerUsage usage;
    } cases[] = {
        {{"-demoDialog"}, 5, true, false, false, TarvikComposerUsage::fine()},
        {{"-demoDialog", "-demoDialogBuilt"}, 10, true, false, false, TarvikComposerUsage::fine()},
        {{"-demoVersionsOpen"}, 5, false, true, true, TarvikComposerUsage::fine()},
        {{"-demoVersions"}, 10, false, true, false, TarvikComposerUsage::fine()},
        {{"-demoUsageLow"}, 10, false, false, false, TarvikComposerUsage::low(3)},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::PrintToString(each.arguments));
        const auto read = switches(each.arguments);
        EXPECT_EQ(read.dialogBlocks().size(), each.blocks);
        EXPECT_EQ(read.buildStatus(), each.status ? std::optional<std::string>(status) : std::nullopt);
        // The progress is compared exactly with 0.39. It is not the quotient of the two numbers in
        // the status, since 47 / 120 is about 0.3917 and would not be equal.
        EXPECT_EQ(read.buildProgress(), each.status ? std::optional<double>(0.39) : std::nullopt);
        EXPECT_EQ(read.showsVersions(), each.versions);
        EXPECT_EQ(read.versionsInitiallyOpen(), each.versionsOpen);
        EXPECT_EQ(read.composerUsage(), each.usage);
    }
}

TEST(ChromeDemo, TheBarVariantIsReadFromTheFirstPrefixedArgument)
{
    using Kind = TarvikBarPill::Kind;
    // The text after the prefix must be a whole number, with one sign allowed: "+2" gives 2 and
    // "-7" gives -7. An empty value, letters, a space in front, trailing text, two signs or a
    // number too large for 64 bits fall back to 1. A value given as a separate argument is not
    // read, and of two prefixed arguments the first one counts, so 4 before 3 gives 4.
    const struct {
        Args arguments;
        std::int64_t variant;
        std::optional<std::string> glyph;
        Kind pill;
        Area area;
    } cases[] = {
        {{}, 1, "gearshape", Kind::mode, Area::startPlaceholder},
        {{"-barVariant="}, 1, "gearshape", Kind::mode, Area::startPlaceholder},
        {{"-barVariant=abc"}, 1, "gearshape", Kind::mode, Area::startPlaceholder},
        {{"-barVariant", "3"}, 1, "gearshape", Kind::mode, Area::startPlaceholder},
        {{"-barVariant=+2"}, 2, "ellipsis", Kind::mode, Area::dialogPlaceholder},
        {{"-barVariant=3"}, 3, "arrow.up.left.and.arrow.down.right", Kind::device, Area::appPreview},
        {{"-barVariant=4", "-barVariant=3"}, 4, "square.and.arrow.up", Kind::none, Area::betaTitle},
        {{"-barVariant=0"}, 0, std::nullopt, Kind::mode, Area::dialogPlaceholder},
        {{"-barVariant=-7"}, -7, std::nullopt, Kind::mode, Area::dialogPlaceholder},
        // Every occurrence of the prefix is taken out before the rest is read.
        {{"-barVariant=-barVariant=2"}, 2, "ellipsis", Kind::mode, Area::dialogPlaceholder},
        {{"-barVariant=+-2"}, 1, "gearshape", Kind::mode, Area::startPlaceholder},
        {{"-barVariant=2x"}, 1, "gearshape", Kind::mode, Area::startPlaceholder},
        {{"-barVariant= 2"}, 1, "gearshape", Kind::mode, Area::startPlaceholder},
        {{"-barVariant=99999999999999999999"}, 1, "gearshape", Kind::mode, Area::startPlaceholder},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::PrintToString(each.arguments));
        const auto read = switches(each.arguments);
        EXPECT_EQ(read.barVariant(), each.variant);
        // Variants 1 to 4 have their own glyph. Numbers outside that range, such as 0 and -7, are
        // kept as they are but have no right glyph and use the dialog placeholder.
        EXPECT_EQ(read.barRightGlyph(), each.glyph);
        EXPECT_EQ(read.barPill(TarvikMode::plan).kind, each.pill);
        EXPECT_EQ(read.barOverContent(), each.variant == 3);
        EXPECT_EQ(read.contentArea(), each.area);
    }
    EXPECT_EQ(switches({}).barPill(TarvikMode::plan), TarvikBarPill::modePill(TarvikMode::plan));
    // "-barVariant=" with any value is a known gallery switch; without "=" it is no switch.
    EXPECT_TRUE(tarvik::gallerySwitch("-barVariant="));
    // Being a known switch says nothing about the value: "abc" is accepted here and read as
    // variant 1 above.
    EXPECT_TRUE(tarvik::gallerySwitch("-barVariant=abc"));
    EXPECT_FALSE(tarvik::gallerySwitch("-barVariant"));
}

TEST(ChromeDemo, TheTestBuildsAndTheAutomaticOpeningsFollowTheirSwitches)
{
    // When both switches are given, the empty list wins over the expired build.
    EXPECT_TRUE(switches({"-demoBetaEmpty", "-demoBetaExpired"}).betaDemoBuilds().empty());
    const auto expired = switches({"-demoBetaExpired"}).betaDemoBuilds();
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].version, "1.0 (3)");
    EXPECT_EQ(expired[0].state, TarvikBetaBuildState::expired);
    EXPECT_EQ(expired[0].time, "14 months");
    EXPECT_FALSE(expired[0].timeLong);
    EXPECT_EQ(expired[0].notes, 2);
    ASSERT_EQ(expired[0].testers.size(), 1u);
    EXPECT_EQ(expired[0].testers[0].state, TarvikTesterState::opened);
    // The preflight switch changes the screen but not the data, so its builds are the ordinary
    // sample.
    EXPECT_EQ(switches({"-demoBetaPreflight"}).betaDemoBuilds(), TarvikBetaBuild::sample());

    using What = ChromeDemoSwitches::AutoOpen::What;
    using Open = ChromeDemoSwitches::AutoOpen;
    // One opening is chosen at most. The drawer comes before the attach sheet even when its switch
    // stands second, and each has its own delay in seconds.
    EXPECT_EQ(switches({"-autoContextFocus", "-autoDrawer"}).autoOpen(), (Open{What::drawer, 0.8}));
    EXPECT_EQ(switches({"-autoContextFocus"}).autoOpen(), (Open{What::attachSheet, 0.5}));
    EXPECT_EQ(switches({"-autoDrawers"}).autoOpen(), std::nullopt);
}

TEST(ChromeDemo, TheSampleConversationsAndProjects)
{
    const auto inProgress = ChromeDemoSamples::inProgressConversation();
    // The size is asserted first because the checks below use fixed positions and would read past
    // the end of a shorter list.
    ASSERT_EQ(inProgress.size(), 5u);
    const auto* thinking = inProgress[1].as<TarvikDialogBlock::AgentThought>();
    ASSERT_TRUE(thinking);
    EXPECT_EQ(thinking->text, ChromeDemoSamples::thought);
    // A thought still going on has an activity but no duration yet. In the finished conversation
    // the same kind of block has both, with 2 seconds.
    EXPECT_FALSE(thinking->seconds);
    EXPECT_TRUE(thinking->activity);
    ASSERT_TRUE(inProgress[3].as<TarvikDialogBlock::AgentMade>());
    // The step being worked on is marked as focused. Once the conversation is finished, no such
    // block may keep the mark.
    EXPECT_TRUE(inProgress[3].as<TarvikDialogBlock::AgentMade>()->focused);
    const auto* lastCard = inProgress[4].as<TarvikDialogBlock::PreviewCard>();
    ASSERT_TRUE(lastCard);
    EXPECT_EQ(lastCard->label, "iPhone 17 Pro");
    EXPECT_FALSE(lastCard->showsActions);

    const auto finished = ChromeDemoSamples::finishedConversation();
    ASSERT_EQ(finished.size(), 10u);
    const auto* thought = finished[1].as<TarvikDialogBlock::AgentThought>();
    ASSERT_TRUE(thought);
    EXPECT_EQ(thought->seconds, 2);
    ASSERT_TRUE(thought->activity);
    std::vector<std::string> made;
    for (const auto& block : finished)
        if (const auto* each = block.as<TarvikDialogBlock::AgentMade>()) {
            made.push_back(each->title);
            EXPECT_FALSE(each->focused);
        }
    // The titles are compared as stored, with the double brackets around the names still in them.
    // The order is that of the conversation.
    EXPECT_EQ(made, (std::vector<std::string>{"Created screen [[Home]]", "Created screen [[Add]]",
                                              "Created collection [[habits]]", "Passed document checks"}));
    ASSERT_TRUE(finished[8].as<TarvikDialogBlock::PreviewCard>());
    EXPECT_TRUE(finished[8].as<TarvikDialogBlock::PreviewCard>()->showsActions);
    EXPECT_TRUE(finished[9].as<TarvikDialogBlock::AgentOutputActions>());

    // Every block has its own id, and every call makes new ones.
    std::set<tarvik::Uuid> ids;
    for (const auto& block : finished)
        ids.insert(block.id());
    for (const auto& block : ChromeDemoSamples::finishedConversation())
        ids.insert(block.id());
    // Two calls of ten blocks give twenty ids. An id repeated within a call or between the two
    // would make the set smaller.
    EXPECT_EQ(ids.size(), 20u);

    const auto projects = ChromeDemoSamples::projects();
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0].name, "Habit Tracker");
    EXPECT_EQ(projects[0].kind, TarvikProjectKind::app);
    EXPECT_EQ(projects[1].name, "Portfolio Site");
    EXPECT_EQ(projects[1].kind, TarvikProjectKind::site);
    for (const auto& project : projects) {
        EXPECT_TRUE(project.summary.empty());
        EXPECT_EQ(project.updated, TarvikL10n::s("project.updated.now"));
        EXPECT_FALSE(project.isPinned);
        EXPECT_FALSE(project.iconData);
    }
    // This project carries a summary, unlike the two in the sidebar list, whose summaries are
    // empty.
    EXPECT_EQ(ChromeDemoSamples::conversationProject().summary, "A habit tracker with streaks.");
}

TEST(ChromeDemo, AHistoryDeleteRemovesEveryEntryWithItsIdAndNothingElseChangesIt)
{
    ChromeDemoState state;
    ASSERT_EQ(state.history.peek().size(), TarvikSidebar::sampleHistory().size());
    const TarvikHistoryEntry first = state.history.peek()[0];
    TarvikHistoryEntry twin = state.history.peek()[1];
    twin.id = first.id;
    // A second entry now shares the first one's id, which tells removal by id apart from removal
    // of a single matching entry.
    state.history.mutate([&](auto& kept) { kept.push_back(twin); });
    // Taken after the twin was added, so the removal must make the list exactly two shorter.
    // Rename and pin must leave it equal to this copy.
    const auto before = state.history.peek();
    state.historyAction(first, TarvikHistoryAction::rename("New"));
    state.historyAction(first, TarvikHistoryAction::pin());
    EXPECT_EQ(state.history.peek(), before);
    state.historyAction(first, TarvikHistoryAction::remove());
    EXPECT_EQ(state.history.peek().size(), before.size() - 2);
    for (const auto& entry : state.history.peek())
        EXPECT_NE(entry.id, first.id);
}

// The delayed openings hold the state weakly: run after the state is gone they touch nothing and
// keep nothing alive.
TEST(ChromeDemo, AnOpeningThatFiresAfterTheDemoIsGoneTouchesNothing)
{
    std::vector<std::pair<double, std::function<void()>>> queued;
    // Stands in for the real timer: it stores the delay and the block, and the test decides when
    // the block runs.
    const auto schedule = [&](double delay, std::function<void()> block) {
        queued.emplace_back(delay, std::move(block));
    };

    auto state = std::make_shared<ChromeDemoState>();
    // Three calls queue two blocks. Both switches together queue just the drawer, the context
    // switch alone queues the sheet, and no switches queue nothing.
    chromeDemoOnAppear(switches({"-autoDrawer", "-autoContextFocus"}), state, schedule);
    chromeDemoOnAppear(switches({"-autoContextFocus"}), state, schedule);
    chromeDemoOnAppear(switches({}), state, schedule);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].first, 0.8);
    EXPECT_EQ(queued[1].first, 0.5);
    queued[0].second();
    EXPECT_TRUE(state->drawerOpen.peek());
    // Running the first block must not open the sheet as well, even though its switch was among
    // the arguments.
    EXPECT_FALSE(state->showAdd.peek());
    queued[1].second();
    EXPECT_TRUE(state->showAdd.peek());

    // The earlier blocks are dropped so that the one queued next is the only block left that could
    // hold the state.
    queued.clear();
    chromeDemoOnAppear(switches({"-autoDrawer"}), state, schedule);
    const std::weak_ptr<ChromeDemoState> watched = state;
    state.reset();
    // Checked before the block runs: the state is gone as soon as the test lets go of it, so the
    // waiting block does not own it. The block is then run to show that it copes with the missing
    // state.
    EXPECT_TRUE(watched.expired());
    ASSERT_EQ(queued.size(), 1u);
    queued[0].second();
    EXPECT_TRUE(watched.expired());
}

// The host whose root shows the demo while `shown` holds.
struct ChromeDemoHolder {
    // Shared with the test, which flips the value from outside; the body reads it to decide
    // whether the demo is there.
    std::shared_ptr<Tracked<bool>> shown;
    Args arguments;
    View body(ViewContext&) const { return If(shown->get(), demo(arguments)); }
};

TEST(ChromeDemo, TheDrawerOpensByItselfOnlyWhileTheDemoIsShown)
{
    const auto shown = std::make_shared<Tracked<bool>>(true);
    TestHost host(View(ChromeDemoHolder{shown, {"-autoDrawer", "-autoContextFocus"}}), {390, 844});
    // The drawer's delay is 0.8 seconds. After 0.7 it must still be closed, and the further 1.3
    // leave time for the delay and for the slide into the window.
    settle(host, 0.7);
    EXPECT_FALSE(drawerShown(host));
    settle(host, 1.3);
    EXPECT_TRUE(drawerShown(host));
    // The attach sheet stays closed when the drawer opens by itself.
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("context.build.detail"))));

    // Gone before its opening fires, then shown afresh: the old opening finds nothing, and the
    // new demo starts closed.
    shown->set(false);
    // A frame after each change lets the host take the demo away or build it. Without it, false
    // followed directly by true could pass unnoticed, and the old demo would stay.
    host.frame();
    shown->set(true);
    host.frame();
    shown->set(false);
    host.frame();
    shown->set(true);
    // Counted for the newest demo, 0.5 is still short of the 0.8 delay. An opening left over from
    // an earlier demo would show here as a drawer that is open too soon.
    settle(host, 0.5);
    EXPECT_FALSE(drawerShown(host));
    settle(host, 1.5);
    EXPECT_TRUE(drawerShown(host));
}

TEST(ChromeDemo, TheBareScreenFollowsItsVariantAndItsBarOpensTheDrawer)
{
    TestHost first(demo({}), {390, 844});
    EXPECT_TRUE(first.contains(text("The start screen goes under this bar.")));
    EXPECT_FALSE(drawerShown(first));
    // The button is found by the label the bar itself gives to the menu glyph, so the test does
    // not depend on the wording.
    first.find(label(TarvikTopBar::leadingLabel(TarvikIconGlyph::menu()))).tap();
    settle(first, 1);
    EXPECT_TRUE(drawerShown(first));
    EXPECT_TRUE(first.contains(text("Habit Tracker")));
    shot(first, "drawer");

    // The arguments are fixed when the demo is made, so each variant needs a host of its own.
    TestHost preview(demo({"-barVariant=3"}), {390, 844});
    EXPECT_TRUE(preview.contains(text("Your app's preview")));
    EXPECT_TRUE(preview.contains(text("iPhone 17 Pro")));
    TestHost beta(demo({"-barVariant=4"}), {390, 844});
    EXPECT_TRUE(beta.contains(text("Beta")));
    EXPECT_FALSE(beta.contains(text("The start screen goes under this bar.")));
    TestHost other(demo({"-barVariant=0"}), {390, 844});
    EXPECT_TRUE(other.contains(text("A conversation goes under this bar.")));
}

// The attach sheet opens by itself and writes the mode that only the bare screen's pill shows.
TEST(ChromeDemo, ThePlanChosenInTheAttachSheetShowsInTheBarePill)
{
    TestHost host(demo({"-autoContextFocus"}), {390, 844});
    // The sheet opens after 0.5 seconds: 0.4 is too early, and one more second covers the delay
    // and the animation.
    settle(host, 0.4);
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("context.build.detail"))));
    settle(host, 1);
    ASSERT_TRUE(host.contains(text(TarvikL10n::s("context.build.detail"))));
    EXPECT_FALSE(drawerShown(host));
    host.find(text(TarvikL10n::s("context.plan"))).tap();
    settle(host, 1);
    host.find(label(TarvikBarPill::modePill(TarvikMode::plan).accessibilityLabel()));
    EXPECT_FALSE(host.contains(label(TarvikBarPill::modePill(TarvikMode::build).accessibilityLabel())));
}

TEST(ChromeDemo, AnEmptySidebarListsNeitherProjectsNorHistory)
{
    // Read from the sample data, so a changed title does not break the test.
    const std::string firstChat = TarvikSidebar::sampleHistory().front().title;
    TestHost full(demo({"-autoDrawer"}), {390, 844});
    settle(full, 2);
    EXPECT_TRUE(full.contains(text("Portfolio Site")));
    EXPECT_TRUE(full.contains(text(firstChat)));
    TestHost empty(demo({"-autoDrawer", "-emptySidebar"}), {390, 844});
    settle(empty, 2);
    // The account name must still be found. It shows that the sidebar was built, so the missing
    // texts below mean empty lists and not a missing sidebar.
    EXPECT_TRUE(empty.contains(text(std::string(ChromeDemoSamples::accountName))));
    EXPECT_FALSE(empty.contains(text("Portfolio Site")));
    EXPECT_FALSE(empty.contains(text(firstChat)));
}

TEST(ChromeDemo, TheConversationScreenShowsTheChosenConversation)
{
    TestHost building(demo({"-demoDialog"}), {390, 844});
    EXPECT_TRUE(building.contains(text(TarvikL10n::s("composer.status.compiling", {47, 120}))));
    EXPECT_TRUE(building.contains(text("A habit tracker with streaks and reminders")));
    EXPECT_FALSE(building.contains(text(TarvikL10n::s("versions.title"))));
    shot(building, "dialog");
    TestHost versions(demo({"-demoVersionsOpen"}), {390, 844});
    // Gives the opening of the versions list time to finish before its title is looked for.
    settle(versions, 1);
    EXPECT_TRUE(versions.contains(text(TarvikL10n::s("versions.title"))));
    // The automatic opening works on the conversation screen as well as on the bare one.
    TestHost built(demo({"-demoDialogBuilt", "-autoDrawer"}), {390, 844});
    settle(built, 2);
    EXPECT_TRUE(drawerShown(built));
    shot(built, "dialog-built-drawer");
}

// The photo grid draws each swatch at the top of its cell, row by row, two to a row.
TEST(ChromeDemo, ThePhotoPreviewDrawsItsSwatchesInOrder)
{
    TestHost host(demo({"-demoPreviewPhoto"}), {390, 844});
    const QImage image = host.render();
    // Two columns with a gap of 2 between them leave cells 194 wide, and four rows with three gaps
    // leave them 209.5 high.
    const double cellWidth = (390 - 2) / 2.0;
    const double cellHeight = (844 - 3 * 2) / 4.0;
    // The first and last rows are enough to catch a wrong order or a wrong gap. Cell 7 lies in row
    // 3, column 1, and is read at x 196 + 97 = 293 and y 634.5 + 206.5 = 841, still inside the
    // height of 844.
    for (int index : {0, 1, 6, 7}) {
        SCOPED_TRACE(index);
        const int row = index / 2;
        const int column = index % 2;
        // Near the bottom edge of the cell, under the bar and the plate of the preview.
        const QColor seen = image.pixelColor(static_cast<int>(column * (cellWidth + 2) + cellWidth / 2),
                                             static_cast<int>(row * (cellHeight + 2) + cellHeight - 3));
        const Color expected = ChromeDemoSamples::swatch(index);
        // The grid shows a swatch at 0.8 of its brightness, so the expected channels are scaled
        // the same way. The tolerance of 0.03 is about 8 steps out of 255.
        EXPECT_NEAR(seen.redF(), expected.r * 0.8, 0.03);
        EXPECT_NEAR(seen.greenF(), expected.g * 0.8, 0.03);
        EXPECT_NEAR(seen.blueF(), expected.b * 0.8, 0.03);
    }
}

// Each tap on the preview scene builds its plate afresh, so the plate that faded shows again.
TEST(ChromeDemo, ATapOnThePreviewShowsThePlateAgain)
{
    TestHost host(demo({"-demoPreview"}), {390, 844});
    host.advance(0.5);
    // The copy has its own pixels, so later renders cannot change the picture it is compared with.
    const QImage shown = host.render().copy();
    shot(host, "preview");
    settle(host, TarvikPreviewHUD::shownFor + 1);
    const QImage faded = host.render().copy();
    // Needed for the last check to mean something: if the plate did not fade, the final picture
    // would equal the first even without the tap.
    EXPECT_NE(shown, faded);
    host.tap({195, 330});
    // The same 0.5 seconds as after the first showing. The pictures are compared pixel by pixel,
    // so the plate must have been up equally long in both.
    settle(host, 0.5);
    EXPECT_EQ(host.render().copy(), shown);
}

TEST(ChromeDemo, RendersEveryScreenLightAndDark)
{
    // This test makes pictures for a person to look at and compares nothing, so without a folder
    // to write to it is skipped.
    if (!std::getenv("TARVIK_SHOTS"))
        GTEST_SKIP() << "set TARVIK_SHOTS to a folder to look at the chrome demo";
    const std::vector<std::pair<std::string, Args>> screens{
        {"bare", {}},
        {"bar2", {"-barVariant=2"}},
        {"bar3", {"-barVariant=3"}},
        {"bar4", {"-barVariant=4"}},
        {"dialog", {"-demoDialog"}},
        {"built", {"-demoDialogBuilt"}},
        {"versions", {"-demoVersionsOpen"}},
        {"usage", {"-demoUsageLow"}},
        {"beta-expired", {"-demoBetaExpired"}},
        {"start", {"-demoStart"}},
        {"preview", {"-demoPreview"}},
        {"photo", {"-demoPreviewPhoto"}},
        {"drawer", {"-demoDialogBuilt", "-autoDrawer"}},
        {"attach", {"-autoContextFocus"}},
    };
    for (const auto& [name, arguments] : screens)
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TestHost host(demo(arguments), {390, 844}, EnvironmentValues().with<ColorSchemeKey>(scheme));
            // Long enough for both automatic openings, at 0.8 and 0.5 seconds, so the drawer and
            // attach pictures show them open.
            settle(host, 1.5);
            // Fourteen screens in two schemes give 28 files, with names such as
            // "chrome-bar2-dark.png".
            shot(host, name + (scheme == ColorScheme::dark ? "-dark" : "-light"));
        }
}

} // namespace chromeDemoTests
