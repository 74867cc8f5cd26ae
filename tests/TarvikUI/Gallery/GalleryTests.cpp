/*
 * Runs the gallery's sheets demo, composer demo and page in a test host, with the launch switches
 * handed in through the environment. The demos act on timers, so a test advances the host's time
 * and then looks up texts, labels and ids to see the outcome. Rules that need no screen, such as
 * the attachment names and the file count, are called directly as static functions. The page tests
 * also measure frames and read pixels of the rendered image.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/Gallery/ComposerDemo.hpp"
#include "TarvikUI/Gallery/Gallery.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"
#include "TarvikUI/Gallery/SheetsDemo.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace gallery_tests {

using namespace tarvik::views;

EnvironmentValues withArguments(std::vector<std::string> arguments, ColorScheme scheme = ColorScheme::light)
{
    return EnvironmentValues().with<TarvikGalleryArgumentsKey>(std::move(arguments)).with<ColorSchemeKey>(scheme);
}

// What is open over the sheets demo: nothing, the attach sheet on one of its levels, or the model sheet.
std::string opened(TestHost& host)
{
    // The model sheet is recognised by a text inside it, the levels of the attach sheet by their
    // titles. The result is the key and not the translated text, so the expected values don't
    // depend on the language.
    if (host.contains(text(TarvikL10n::s("model.thinking.level"))))
        return "model";
    for (const char* title : {"attach.title", "mcp.sheet.title", "plugins.title"})
        if (host.contains(text(TarvikL10n::s(title))))
            return title;
    return "none";
}

TEST(GallerySheetsDemo, SwitchesOpenOneSheetByItselfAfterEightTenthsOfASecond)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string opens;
    };
    // The table also settles clashes: "-noAutoSheets" beats the openers in either order,
    // "-autoMCP" beats "-autoModel", and "-autoPlugins" only picks the level of an attach sheet
    // that something else opens. Switches must match whole and by case, so "-autoAdd=1" and
    // "-automodel" do nothing.
    const Case cases[] = {
        {{}, "none"},
        {{"-noAutoSheets", "-autoAdd"}, "none"},
        {{"-autoModel", "-noAutoSheets"}, "none"},
        {{"-autoAdd"}, "attach.title"},
        {{"-autoMCP", "-autoModel"}, "mcp.sheet.title"},
        {{"-autoMCP", "-autoPlugins"}, "plugins.title"},
        {{"-autoPlugins"}, "none"},
        {{"-autoModelMenu"}, "model"},
        {{"-autoAdd=1", "-automodel"}, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        TestHost host(View(SheetsDemoView{}), {390, 844}, withArguments(c.arguments));
        // The checks at 0.75 and 0.85 seconds bracket the 0.8 at which a sheet opens.
        host.advance(0.75);
        EXPECT_EQ(opened(host), "none") << "not before its time";
        host.advance(0.1);
        EXPECT_EQ(opened(host), c.opens);
    }
}

TEST(GallerySheetsDemo, TheChipsOpenTheSheetsAndTheAttachSheetStartsWhereItsSwitchSays)
{
    TestHost host(View(SheetsDemoView{}), {390, 844}, withArguments({"-autoPlugins"}));
    host.advance(1);
    host.find(text("Open Add")).tap();
    host.advance(1);
    EXPECT_EQ(opened(host), "plugins.title");

    TestHost plain(View(SheetsDemoView{}), {390, 844}, withArguments({}));
    plain.find(text("Open Model")).tap();
    plain.advance(1);
    EXPECT_EQ(opened(plain), "model");
    // Choosing a model closes the sheet.
    plain.find(text(TarvikModel::sample()[1].name)).tap();
    plain.advance(1);
    EXPECT_EQ(opened(plain), "none");
}

struct Showing {
    Binding<bool> shown;
    View body() const { return shown.get() ? View(SheetsDemoView{}) : View(EmptyView()); }
};

// A demo taken away before its opening fires: the late block touches nothing, not even the demo
// shown in its place afterwards, which opens at its own time.
TEST(GallerySheetsDemo, AnOpeningThatFiresAfterTheDemoIsGoneChangesNothing)
{
    Tracked<bool> shown{true};
    TestHost host(View(Showing{Binding<bool>(shown)}), {390, 844}, withArguments({"-autoModel"}));
    host.advance(0.3);
    shown.set(false);
    host.advance(0.3);
    shown.set(true);
    host.frame();
    host.advance(0.3); // the first demo's block is due now
    EXPECT_EQ(opened(host), "none");
    // The second demo was shown at 0.6 s, so it is due at 1.4, and this step goes from 0.9 to
    // 1.45. Had the first demo's block, due at 0.8, reached the second one, the sheet would have
    // been open at the check before.
    host.advance(0.55);
    EXPECT_EQ(opened(host), "model");
}

TEST(GallerySheetsDemo, ModelHandlersMoveTheActiveMarkOrTheEffortOnly)
{
    auto models = TarvikModel::sample();
    ASSERT_GE(models.size(), 3u);
    ASSERT_TRUE(models[0].isActive);
    const auto chosen = SheetsDemoView::selecting(models, models[2]);
    ASSERT_EQ(chosen.size(), models.size());
    for (std::size_t index = 0; index < models.size(); ++index) {
        EXPECT_EQ(chosen[index].isActive, index == 2) << index;
        EXPECT_EQ(chosen[index].name, models[index].name) << "order kept";
        EXPECT_EQ(chosen[index].effort, models[index].effort);
    }
    // models[1] comes from the list before the choice, yet the mark on index 2 survives: the
    // result is built from chosen, and the second argument only says which model to change.
    const auto effort = SheetsDemoView::withEffort(chosen, models[1], TarvikModel::effortHigh());
    for (std::size_t index = 0; index < models.size(); ++index) {
        EXPECT_EQ(effort[index].isActive, index == 2) << "the active mark stays";
        EXPECT_EQ(effort[index].effort, index == 1 ? std::optional(TarvikModel::effortHigh()) : models[index].effort);
    }
}

// ---- The composer demo ----

struct ComposerDemoHost {
    TestHost host{View(ComposerDemoView{}), {390, 300}, withArguments({})};

    void tapAttach() { host.find(label(TarvikL10n::s("composer.attach.label"))).tap(); }
    std::size_t attachmentCount()
    {
        return host.findAll(label(TarvikL10n::s("composer.attachment.remove.label"))).size();
    }
    bool statusShows(int done) { return host.contains(textContaining(ComposerDemoView::statusText(done, 120))); }
    bool building()
    {
        // A build counts as running while the composer's right button is the stop button.
        return host.contains(
            label(TarvikComposerRightButton::accessibilityLabel(TarvikComposerView::RightIdentity::stop)));
    }
    void send()
    {
        host.find(label(TarvikComposerRightButton::accessibilityLabel(TarvikComposerView::RightIdentity::send))).tap();
        host.frame();
        host.frame();
    }
};

TEST(GalleryComposerDemo, AttachAddsTheThreeSampleNamesInTurnThenNothing)
{
    std::vector<TarvikComposerAttachment> pending;
    for (int tap = 0; tap < 4; ++tap)
        pending = ComposerDemoView::addAttachment(pending);
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].name, "Reference screenshot");
    EXPECT_EQ(pending[2].name, "Old widget");
    EXPECT_EQ(pending[1].icon, "photo");
    EXPECT_FALSE(pending[1].imageData);
    // The name follows the count, not the gap.
    pending.erase(pending.begin());
    // Two entries are left, so the new one takes the third name although an "Old widget" is
    // already there. Two entries then share a name, and their ids must tell them apart.
    pending = ComposerDemoView::addAttachment(pending);
    EXPECT_EQ(pending.back().name, "Old widget");
    EXPECT_NE(pending[1].id, pending[2].id);

    ComposerDemoHost demo;
    for (int tap = 0; tap < 4; ++tap)
        demo.tapAttach();
    EXPECT_EQ(demo.attachmentCount(), 3u);
}

TEST(GalleryComposerDemo, ASendRunsTheFakeBuildToItsEndInTenPointEightSeconds)
{
    ComposerDemoHost demo;
    demo.tapAttach();
    demo.host.find(kind("TextField")).tap().type("Add a streak");
    demo.send();
    EXPECT_TRUE(demo.statusShows(1)) << "1 of 120 at once";
    // The counts fit a progress that starts at 0.01 and gains 0.06 every 0.6 s, times 120 and
    // rounded down: 0.07 gives 8.4, so 8, and 0.97 gives 116.4, so 116. The seventeenth tick would
    // pass 1 and is held at 120.
    const int expected[] = {8, 15, 22, 30, 37, 44, 51, 58, 66, 73, 80, 87, 94, 102, 109, 116, 120};
    for (const int done : expected) {
        demo.host.advance(0.6);
        EXPECT_TRUE(demo.statusShows(done)) << done;
    }
    EXPECT_TRUE(demo.building()) << "at 10.2 s the progress is full, the status still shown";
    EXPECT_TRUE(demo.host.contains(text("Add a streak")));
    // Seventeen ticks make 10.2 s. The build ends one tick later, not when the count is full.
    demo.host.advance(0.6);
    EXPECT_FALSE(demo.building()) << "done at 10.8 s";
    EXPECT_FALSE(demo.host.contains(textContaining(ComposerDemoView::statusText(120, 120))));
    EXPECT_FALSE(demo.host.contains(text("Add a streak"))) << "the text is cleared";
    EXPECT_EQ(demo.attachmentCount(), 1u) << "the attachments stay";
    demo.host.advance(3);
    EXPECT_FALSE(demo.building()) << "nothing runs on";
}

TEST(GalleryComposerDemo, StopKeepsTheProgressAndTheTextAndASendStartsAgain)
{
    ComposerDemoHost demo;
    demo.host.find(kind("TextField")).tap().type("Widget");
    demo.send();
    demo.host.advance(0.6 * 3);
    EXPECT_TRUE(demo.statusShows(22));
    demo.host.find(label(TarvikComposerRightButton::accessibilityLabel(TarvikComposerView::RightIdentity::stop))).tap();
    demo.host.frame();
    EXPECT_FALSE(demo.building());
    // This is four ticks' worth of time, enough for a step left over from the stopped run to show
    // itself.
    demo.host.advance(2.4);
    EXPECT_FALSE(demo.building()) << "the stopped run's steps end";
    EXPECT_TRUE(demo.host.contains(text("Widget"))) << "a stopped run keeps the text";

    demo.send();
    EXPECT_TRUE(demo.statusShows(1)) << "a new run starts from the beginning";
    // The text was kept, so this send needed no typing. If the old run's steps were still alive,
    // one tick could move the count twice, to 15 instead of 8.
    demo.host.advance(0.6);
    EXPECT_TRUE(demo.statusShows(8)) << "one step per tick, not two";
}

TEST(GalleryComposerDemo, FilesDoneNeverPassTheTotal)
{
    // 0.39 * 120 is 46.8, and the started file is not counted. A progress above 1 is held at the
    // total.
    EXPECT_EQ(ComposerDemoView::filesDone(0.39), 46);
    EXPECT_EQ(ComposerDemoView::filesDone(1.0), 120);
    EXPECT_EQ(ComposerDemoView::filesDone(1.5), 120);
}

// ---- The page ----

TEST(GalleryPage, TheIconGridsHoldTheirSeedsInFullRowsOfSix)
{
    std::vector<int> first;
    for (int i = 0; i < 12; ++i)
        first.push_back(i);
    EXPECT_EQ(TarvikGalleryView::projectIconSeeds(), first);
    // The list alternates two runs: 3, 10, 17 and on by sevens up to 80, and 48 to 59 by ones.
    // Both contain 52, which therefore occurs twice, so a seed can't serve as a cell's identity.
    EXPECT_EQ(TarvikGalleryView::iconVariationSeeds(),
              (std::vector<int>{3,  48, 10, 49, 17, 50, 24, 51, 31, 52, 38, 53,
                                45, 54, 52, 55, 59, 56, 66, 57, 73, 58, 80, 59}));

    const auto sections = TarvikGalleryView::sections();
    // Each tuple is a section's place on the page, its number of cells and their width. The places
    // are fixed numbers, so reordering the sections means changing them here. Cells are looked up
    // by their position in the grid, counted from 0.
    for (const auto& [index, cells, side] : {std::tuple{3, 12, 36.0}, std::tuple{4, 24, 44.0}}) {
        SCOPED_TRACE(sections[index].title);
        TestHost host{View(sections[index]), {390, 400}, withArguments({})};
        std::vector<Rect> frames;
        for (int cell = 0; cell < cells; ++cell)
            frames.push_back(host.find(id(std::to_string(cell))).frame());
        // The id one past the end must be missing, or the grid could hold more cells unnoticed.
        EXPECT_FALSE(host.contains(id(std::to_string(cells))));
        for (int cell = 0; cell < cells; ++cell) {
            EXPECT_DOUBLE_EQ(frames[cell].width, side);
            // Whole division makes cell / 6 * 6 the first cell of the row: for cell 8 it is 6.
            EXPECT_DOUBLE_EQ(frames[cell].y, frames[cell / 6 * 6].y) << "row " << cell / 6;
            if (cell % 6) {
                EXPECT_GT(frames[cell].x, frames[cell - 1].x);
            } else if (cell) {
                // A row's first cell is compared with the last cell of the row above, which must
                // lie higher.
                EXPECT_GT(frames[cell].y, frames[cell - 1].y);
            }
        }
    }
}

TEST(GalleryPage, OnlyTheLastRowChipAndButtonOfTheirSectionsAreDisabled)
{
    TestHost host(View(TarvikGalleryView{}), {390, 6000}, withArguments({}));
    for (const char* title : {"Project", "MCP servers", "Plugins", "Web search"})
        EXPECT_TRUE(host.find(text(title)).isEnabled()) << title;
    EXPECT_FALSE(host.find(text("Import from Figma")).isEnabled());
    EXPECT_TRUE(host.contains(text("Not connected")));

    // A selected chip is the solid inverted capsule: dark just inside its edge in the light scheme.
    const QImage image = host.render();
    // The sample lies 4 points left of the text at half its height, on the chip's fill and clear
    // of the letters. Lightness runs from 0 for black to 255 for white, so below 80 is dark and
    // above 160 is light.
    const auto inkBeside = [&](const char* title) {
        const Rect frame = host.find(text(title)).frame();
        return tarvik::testing::pixelAt(image, frame.x - 4, frame.y + frame.height / 2, host.scale()).lightness();
    };
    EXPECT_LT(inkBeside("New project"), 80);
    EXPECT_GT(inkBeside("Slides"), 160);
    EXPECT_TRUE(host.find(text("Slides")).isEnabled());
    EXPECT_FALSE(host.find(text("Local")).isEnabled());
    for (const char* glyph : {"xmark", "arrow.up", "stop"})
        EXPECT_TRUE(host.find(label(glyph)).isEnabled()) << glyph;
    EXPECT_FALSE(host.find(label("paperplane")).isEnabled());
}

TEST(GalleryPage, ChromeSwitchReplacesThePageWholeAndIsReadAtEachEvaluation)
{
    const auto titles = TarvikGalleryView::sections();
    ASSERT_EQ(titles.size(), 11u);
    // Neither argument is the switch itself: one runs on after it, the other lacks the dash. The
    // page must stay as it is.
    TestHost page(View(TarvikGalleryView{}), {390, 6000}, withArguments({"-demoChromeX", "demoChrome"}));
    for (const auto& section : titles)
        EXPECT_TRUE(page.contains(text(section.title))) << section.title;

    Tracked<std::vector<std::string>> arguments{std::vector<std::string>{}};
    struct Owner {
        // The tracked list is read inside body, so setting it later makes the view evaluate its
        // environment again. Arguments handed straight to the host, as in the other tests, would
        // stay fixed.
        Tracked<std::vector<std::string>>* arguments;
        View body() const { return View(TarvikGalleryView{}).environment<TarvikGalleryArgumentsKey>(arguments->get()); }
    };
    TestHost host(View(Owner{&arguments}), {390, 844});
    EXPECT_TRUE(host.contains(text(titles[0].title)));
    arguments.set({"-demoChrome"});
    host.frame();
    for (const auto& section : titles)
        EXPECT_FALSE(host.contains(text(section.title))) << section.title;
}

TEST(GalleryPage, TheFullScreenCoverPassesThePresenterThroughAndNeverBuildsItsContent)
{
    bool built = false;
    // The cover is presented from the start, so the missing text and the untouched flag together
    // show that presenting it has no effect.
    Tracked<bool> presented{true};
    TestHost host(galleryFullScreenCover(Text("under"), Binding<bool>(presented),
                                         [&built] {
                                             built = true;
                                             return View(Text("cover"));
                                         }),
                  {200, 100});
    EXPECT_TRUE(host.contains(text("under")));
    EXPECT_FALSE(host.contains(text("cover")));
    EXPECT_FALSE(built);
}

TEST(GalleryPage, Renders)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The suffix keeps the dark image from overwriting the light one.
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "";
        TestHost host(View(TarvikGalleryView{}), {390, 3400}, withArguments({}, scheme));
        tarvik::testing::expectTextsDrawn(host,
                                          {"Sheets — Context and Model over a dialog", "A habit tracker with streaks",
                                           "A · Rest", "F · Long text, 8 lines then scroll", "Ready", "Build failed",
                                           "MCP servers", "New project", "Workspaces"});
        tarvik::testing::writeRender(host, "gallery-page" + suffix);
    }
}

} // namespace gallery_tests
