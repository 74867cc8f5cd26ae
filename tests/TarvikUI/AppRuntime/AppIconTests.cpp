/*
 * Checks which symbol an app's icon gets and that the icon is drawn with it. The first test covers
 * the choice, from the document's own icon or else from words in its name and tagline. The second
 * renders several documents at two sizes and samples pixels against the colours of the resolved
 * theme, so the icon and the theme must agree.
 */
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikUI/AppRuntime/AppIcon.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"

#include "../Widgets/RenderSupport.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TarvikAppIconSymbol, ResolvesTheDocumentsIconOrInfersOne)
{
    // "GARDEN helper" shows that case is ignored, and "Untitled" gives the general symbol for text
    // that matches nothing. The other rows fix the present answers, so a changed word list or
    // order must still give them.
    const std::pair<const char*, const char*> inferred[] = {
        {"Pampered Paws", "pawprint.fill"},      {"A budget planner", "creditcard.fill"},
        {"Bread Club", "books.vertical.fill"},   {"Restaurant finder", "moon.stars.fill"},
        {"Book a visit", "books.vertical.fill"}, {"Untitled", "sparkles"},
        {"GARDEN helper", "leaf.fill"},          {"Trip planner", "map.fill"},
    };
    for (const auto& [text, symbol] : inferred)
        EXPECT_EQ(TarvikAppIconSymbol::infer(text), symbol) << text;

    TarvikAppDocument document{.name = "Habits", .accent = "green", .icon = "  star.fill \n"};
    EXPECT_EQ(TarvikAppIconSymbol::resolve(document), "star.fill");
    // An icon of white space counts as none, so the symbol is now inferred from the name "Habits".
    document.icon = " \t";
    EXPECT_EQ(TarvikAppIconSymbol::resolve(document), "checkmark.circle.fill");
    // The name alone would give "sparkles", as in the table above, so the moon can only come from
    // the tagline.
    document.name = "Untitled";
    document.tagline = "Dream journal";
    EXPECT_EQ(TarvikAppIconSymbol::resolve(document), "moon.stars.fill") << "the tagline counts too";
}

TEST(TarvikAppIcon, DrawsTheSymbolOnTheAccentInsideRoundedCorners)
{
    // A symbol name that does not exist must still put something in the middle of the icon, since
    // this document goes through the same pixel count.
    TarvikAppDocument unknown{.name = "Mystery", .accent = "purple", .icon = "no.such.symbol"};
    const std::pair<const char*, TarvikAppDocument> documents[] = {
        {"salon", TarvikAppExample::groomingSalon()},
        {"habits", TarvikAppExample::habitTracker()},
        {"buggy-habits", TarvikAppExample::habitTrackerWithTheUsualBugs()},
        {"unknown-symbol", unknown},
    };
    for (const auto& [name, document] : documents) {
        for (const double size : {22.0, 100.0}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size));
            const TarvikResolvedTheme theme(document.effectiveTheme());
            const QImage image = tarvik::testing::renderOnWhite(
                tarvik::views::View(TarvikAppIcon(document, size)), {size, size}, 2,
                "app-icon-" + std::string(name) + "-" + std::to_string(int(size)));
            // The width is size times the scale of 2, and the pixel positions below rely on it, so
            // a mismatch ends the test.
            ASSERT_EQ(image.width(), int(size * 2));
            EXPECT_TRUE(tarvik::testing::near(image.pixelColor(0, 0), tarvik::views::Color::white, 8))
                << "the corner is clipped away";
            // Reads a point at 95% of the width and half the height, for example (190, 100) in the
            // 200-pixel image: beside the symbol and away from the rounded corners.
            EXPECT_TRUE(tarvik::testing::near(image.pixelColor(int(size * 1.9), int(size * 1.0)), theme.accent, 30))
                << "the accent fills the square";
            // Counts on-accent pixels in the middle 40% of the image each way. At size 100 that is
            // 80 by 80 pixels, of which more than 200 must match; at size 22 it is 17 by 17, with
            // more than 9. The wide tolerance of 40 lets in softened edges.
            int symbolPixels = 0;
            for (int y = int(size * 0.6); y < int(size * 1.4); ++y)
                for (int x = int(size * 0.6); x < int(size * 1.4); ++x)
                    symbolPixels += tarvik::testing::near(image.pixelColor(x, y), theme.onAccent, 40) ? 1 : 0;
            EXPECT_GT(symbolPixels, int(size * size * 0.02)) << "the symbol is drawn in the on-accent colour";
        }
    }
}

} // namespace
