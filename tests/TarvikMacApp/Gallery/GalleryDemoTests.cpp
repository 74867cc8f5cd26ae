/*
 * Checks the gallery from its command line switches down to where its windows land. The switch
 * tests hold three answers together for one flag: whether it is known, whether it opens the page
 * and whether the usage text lists it. The page tests build the page from an argument list inside
 * a test host, then scroll it and read element frames back. The window test needs no host, since
 * placement is plain arithmetic on rectangles.
 */
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/GalleryDemo.hpp"
#include "TarvikMacApp/Gallery/GalleryWindows.hpp"
#include "TarvikMacApp/Launch/LaunchModes.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace gallery_demo_tests {

using namespace tarvik::views;

// Every switch of the gallery's page and sheets is known, listed by --help and opens the one page
// window; a look-alike opens nothing.
TEST(GalleryDemo, ThePageSwitchesOpenOneWindowAndNothingElseDoes)
{
    for (const char* flag : {"-demoGallery", "-demoChrome", "-autoAdd", "-autoMCP", "-autoPlugins", "-autoModel",
                             "-autoModelMenu", "-noAutoSheets"}) {
        EXPECT_TRUE(tarvik::gallerySwitch(flag)) << flag;
        EXPECT_TRUE(TarvikGalleryDemo::opensPage(flag)) << flag;
        // The two leading spaces and the line break pin a whole usage line, so the entry for
        // -autoModelMenu can't stand in for a lost -autoModel.
        EXPECT_NE(tarvik::launchUsage().find(std::string("  ") + flag + "\n"), std::string::npos) << flag;
    }
    for (const char* other : {"-demoGallery=1", "-demogallery", "-demoComposer", "-demoNothing"})
        EXPECT_FALSE(TarvikGalleryDemo::opensPage(other)) << other;
    EXPECT_FALSE(tarvik::gallerySwitch("-demoNothing"));
}

// The page reads its switches from the arguments it is handed.
TEST(GalleryDemo, ThePageFollowsTheArgumentsItIsHanded)
{
    TestHost page(TarvikGalleryDemo::make({"viruviredaro", "-demoGallery"}), {390, 844});
    EXPECT_TRUE(page.contains(text("Sheets — Context and Model over a dialog")));
    // The extra switch wins over -demoGallery: with both given, the sheets section is gone.
    TestHost chrome(TarvikGalleryDemo::make({"viruviredaro", "-demoGallery", "-demoChrome"}), {390, 844});
    EXPECT_FALSE(chrome.contains(text("Sheets — Context and Model over a dialog")));
}

// Laid out in its phone-wide window, nothing on the page reaches past the window's right edge, from
// its top to its bottom, light and dark.
TEST(GalleryDemo, ThePageFitsItsWindowsWidth)
{
    const Size window{390, 844};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        TestHost page(TarvikGalleryDemo::make({"viruviredaro", "-demoGallery"}), window,
                      EnvironmentValues().with<ColorSchemeKey>(scheme));
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "";
        // A set, because an element stays in reach over several turns and would otherwise be
        // reported again each time it keeps the same x and width. Comparing it with an empty set
        // prints all offenders at once.
        std::set<std::string> beyond;
        // Frames are read before each scroll, so the first turn sees the top and the twelfth
        // follows eleven scrolls of 400, a distance of 4,400. A page that grows well beyond that
        // needs more turns.
        for (int turn = 0; turn < 12; ++turn) {
            for (const char* shown : {"Padding", "Frame", "Text", "Symbol", "Image", "Shape", "Button", "Composite"})
                for (const Element& element : page.findAll(kind(shown)))
                    if (element.frame().x < 0 || element.frame().maxX() > window.width)
                        beyond.insert(std::string(shown) + " " + element.text().value_or("") + " at x " +
                                      std::to_string(element.frame().x) + " width " +
                                      std::to_string(element.frame().width));
            page.scroll({195, 420}, 0, 400);
        }
        EXPECT_EQ(beyond, std::set<std::string>{});
        page.scroll({195, 420}, 0, -100'000);
        // Steps down until the heading's y is 80 or less: from 700 it goes 500, 300, 100, -100 and
        // stops. The turn limit ends the loop if the page can't scroll that far.
        for (int turn = 0; turn < 12 && page.find(text("Project icons — 12 patterns, 36pt")).frame().y > 80; ++turn)
            page.scroll({195, 420}, 0, 200);
        tarvik::testing::writeRender(page, "gallery-page-icons" + suffix);
        EXPECT_TRUE(page.contains(text("Type")));
    }
}

} // namespace gallery_demo_tests

TEST(GalleryWindows, OpenBesideTheMainWindowAndWhollyOnTheScreen)
{
    using tarvik::views::Rect;
    // Worked through: the first window starts 16 past the main window's right edge, 100 + 1100 +
    // 16 = 1216, and the second one width and gap later, 1216 + 390 + 16 = 1622. On the low screen
    // 916 would overrun, so x becomes 1280 - 390 = 890 and the height 800 - 30 = 770. On the
    // second screen y also moves up from 40 to 32, because 738 plus the title bar fills the free
    // height exactly.
    const struct {
        const char* name;
        Rect mainFrame;
        Rect available;
        int index;
        Rect placed;
    } cases[] = {
        {"room beside the main window", {100, 100, 1100, 720}, {0, 0, 2560, 1440}, 0, {1216, 100, 390, 844}},
        {"the second in the row", {100, 100, 1100, 720}, {0, 0, 2560, 1440}, 1, {1622, 100, 390, 844}},
        {"a screen lower than a phone", {0, 0, 900, 760}, {0, 0, 1280, 800}, 0, {890, 0, 390, 770}},
        {"a second screen under a panel", {1950, 40, 900, 700}, {1920, 32, 1280, 768}, 0, {2810, 32, 390, 738}},
    };
    for (const auto& example : cases) {
        const Rect placed = TarvikGalleryWindows::placement(example.mainFrame, example.available, example.index,
                                                            {390, 844}, 30);
        EXPECT_EQ(placed, example.placed) << example.name;
        // With its title bar the window stays inside the screen's free area.
        EXPECT_GE(placed.y, example.available.y) << example.name;
        // The placed rectangle leaves out the title bar, so its 30 are added here.
        EXPECT_LE(placed.maxY() + 30, example.available.maxY()) << example.name;
        EXPECT_LE(placed.maxX(), example.available.maxX()) << example.name;
    }
}
