/*
 * Covers the target platform values and the sheet that picks one. The values are checked as a
 * table of names, text keys and preview labels, and the Expo mark is rendered to an image and
 * sampled at single points. The sheet is then driven in a TestHost, first alone and then through
 * an owner view with an open flag, to fix the order of reporting and closing. The last test writes
 * images in both color schemes.
 */
#include "TarvikUI/Composer/PlatformSheet.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/PlatformGlyph.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace platform_sheet_tests {

using namespace tarvik::views;

TEST(TargetPlatform, KeysLabelsAndRawValues)
{
    struct Case {
        TarvikPlatform platform;
        const char* raw;
        const char* preview;
    };
    // The rows must follow the order of allPlatforms, because the loop compares the two by index.
    // The raw name also builds the text keys: "ios" gives platform.ios.title and
    // platform.ios.subtitle.
    const Case cases[] = {{TarvikPlatform::ios, "ios", "iPhone 17 Pro"},
                          {TarvikPlatform::android, "android", "Pixel 9"},
                          {TarvikPlatform::web, "web", "Safari"},
                          {TarvikPlatform::expo, "expo", "Expo Go"}};
    // Guards the indexing below and makes a newly added platform fail here until it has a row in
    // the table.
    ASSERT_EQ(std::size(cases), tarvik::allPlatforms.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        EXPECT_EQ(tarvik::allPlatforms[index], c.platform) << "case order";
        EXPECT_EQ(tarvik::titleKey(c.platform), std::string("platform.") + c.raw + ".title");
        EXPECT_EQ(tarvik::subtitleKey(c.platform), std::string("platform.") + c.raw + ".subtitle");
        EXPECT_NE(tarvik::localizedTitle(c.platform), tarvik::titleKey(c.platform)) << "a text in the table";
        EXPECT_NE(tarvik::localizedSubtitle(c.platform), tarvik::subtitleKey(c.platform));
        EXPECT_EQ(tarvik::previewLabel(c.platform), c.preview);
    }
    // Raw names match exactly, including case: "IOS" is refused although "ios" is valid. An
    // unknown or empty name gives no value rather than a default.
    for (const char* wrong : {"IOS", "Web", "windows", ""})
        EXPECT_FALSE(tarvik::enumFromRawName<TarvikPlatform>(wrong)) << wrong;
    // In JSON a platform is its raw name as a string, and decoding an unknown one throws.
    EXPECT_EQ(tarvik::json::dump(tarvik::json::encode(TarvikPlatform::expo)), "\"expo\"");
    EXPECT_THROW(tarvik::json::decode<TarvikPlatform>(tarvik::json::parse("\"windows\"")), tarvik::json::DecodeError);
}

TEST(TargetPlatform, TheExpoMarkIsAStrokedCaret)
{
    ImageHost host(View(TarvikExpoGlyph{Color::white, 40}).background(Color::black), {40, 40});
    // At scale 1 one point is one pixel, so the coordinates below apply directly to the 40 by 40
    // image.
    host.setScale(1);
    const QImage image = host.render();
    // The glyph is white on black, so a lightness above 128 of 255 counts as ink and faint edge
    // pixels do not.
    auto ink = [&](double x, double y) { return tarvik::testing::pixelAt(image, x, y, 1).lightness() > 128; };
    // The three points of the caret, and a point 2.5 points off the apex (inside the 6.2-point stroke).
    EXPECT_TRUE(ink(5.6, 31.2));
    EXPECT_TRUE(ink(20, 8.8));
    EXPECT_TRUE(ink(34.4, 31.2));
    // Half of the 6.2-point stroke is 3.1, so a point 2.5 below the apex at y 8.8, at 11.3, is
    // still covered.
    EXPECT_TRUE(ink(20, 11.3));
    // Open below: nothing across the base, nothing in the corners.
    EXPECT_FALSE(ink(20, 31.2));
    // At this height each arm's centre line is about 8 points away, far beyond the 3.1 of half a
    // stroke, so a filled triangle would fail here.
    EXPECT_FALSE(ink(20, 24));
    EXPECT_FALSE(ink(2, 2));
    EXPECT_FALSE(ink(20, 1));
}

TEST(PlatformSheetView, ListsThePlatformsWithTheCurrentOneChecked)
{
    std::vector<TarvikPlatform> chosen;
    TestHost host(View(TarvikPlatformSheet{TarvikPlatform::web, [&](TarvikPlatform p) { chosen.push_back(p); }}),
                  {390, 380});
    // Starts below zero so that a first row at y 0 still passes the strict comparison.
    double previousY = -1;
    for (const TarvikPlatform platform : tarvik::allPlatforms) {
        auto row = host.find(id(std::string(tarvik::rawName(platform))));
        EXPECT_GT(row.frame().y, previousY) << "in case order";
        previousY = row.frame().y;
        const auto traits = row.accessibility().traits;
        // Counts the trait instead of searching for it, so a row that carried it twice would fail
        // as well.
        EXPECT_EQ(std::ranges::count(traits, AccessibilityTrait::isSelected), platform == TarvikPlatform::web ? 1 : 0);
    }
    host.find(text(tarvik::localizedTitle(TarvikPlatform::web))).tap();
    host.find(text(tarvik::localizedTitle(TarvikPlatform::android))).tap();
    EXPECT_EQ(chosen, (std::vector{TarvikPlatform::web, TarvikPlatform::android})) << "the selected row reports too";
}

struct PlatformSheetOwner {
    Binding<bool> open;
    std::vector<std::pair<TarvikPlatform, bool>>* reported;

    View body() const
    {
        auto log = reported;
        // The callback keeps its own copy of the binding and reads it when called, so each entry
        // records whether the sheet was open at that moment. If the presenter closed first, the
        // pair would hold false.
        const auto flag = open;
        return tarvikPlatformSheet(Color::white, open, TarvikPlatform::ios,
                                   [log, flag](TarvikPlatform platform) { log->emplace_back(platform, flag.get()); });
    }
};

TEST(PlatformSheetView, ThePresenterReportsFirstThenCloses)
{
    Tracked<bool> open{true};
    std::vector<std::pair<TarvikPlatform, bool>> reported;
    TestHost host(View(PlatformSheetOwner{Binding<bool>(open), &reported}), {390, 800});
    host.advance(1);
    host.find(text(tarvik::localizedTitle(TarvikPlatform::expo))).tap();
    EXPECT_EQ(reported, (std::vector{std::pair(TarvikPlatform::expo, true)})) << "reported while still open";
    EXPECT_FALSE(open.peek());
}

TEST(PlatformSheetView, Renders)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "";
        TestHost host(View(TarvikPlatformSheet{TarvikPlatform::android}), {390, 380},
                      EnvironmentValues().with<ColorSchemeKey>(scheme));
        // Expo is last in platform order, so its title checks the far end of the list as well as
        // the heading.
        tarvik::testing::expectTextsDrawn(
            host, {TarvikL10n::s("platform.sheet.title"), tarvik::localizedTitle(TarvikPlatform::expo)});
        tarvik::testing::writeRender(host, "platform-sheet" + suffix);
    }
}

} // namespace platform_sheet_tests
