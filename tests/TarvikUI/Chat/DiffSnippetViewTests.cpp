/*
 * Checks the diff excerpt shown in a chat: its counts, its fold button, its accessibility label
 * and the tints of its rows. One helper builds the same four rows for both tests and varies only
 * the counts and the close action. Text and layout are looked up in the view tree, while the tints
 * are read from rendered pixels in both colour schemes.
 */
#include "TarvikUI/Chat/DiffSnippetView.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tarvik::views;

namespace diff_snippet_test {

// U+2212, the minus sign, in UTF-8. It isn't the hyphen on the keyboard, so a search for "-2"
// would not match the count.
const std::string minus = "\xE2\x88\x92";

TarvikDiffSnippetView snippet(std::int64_t added, std::int64_t removed, std::function<void()> onClose = {})
{
    // The rows hold one added and one removed line whatever the counts say, which lets a test tell
    // a count passed in from one worked out from the rows.
    return {"Sources/App.swift",
            added,
            removed,
            {{tarvik::Uuid::random(), 12345, TarvikDiffKind::added, "let streak = 0"},
             {tarvik::Uuid::random(), 12, TarvikDiffKind::removed, "var count = 1"},
             {tarvik::Uuid::random(), 13, TarvikDiffKind::context, ""},
             {tarvik::Uuid::random(), 14, TarvikDiffKind::context, "}"}},
            std::move(onClose)};
}

} // namespace diff_snippet_test

using namespace diff_snippet_test;

TEST(DiffSnippetView, ShowsTheCountsItIsGivenAndFoldsOnlyWithACloseAction)
{
    int closed = 0;
    TestHost host(View(snippet(3, 2, [&closed] { ++closed; })), {360, 200});
    EXPECT_TRUE(host.contains(text("+3")));
    EXPECT_TRUE(host.contains(text(minus + "2")));
    EXPECT_TRUE(host.contains(text("12345"))) << "line numbers are not grouped";
    // The sign on its own marks the removed row; the count is the longer text with its number.
    EXPECT_TRUE(host.contains(text(minus)));
    const Rect fold = host.find(label(TarvikL10n::s("agent.activity.diff.collapse"))).frame();
    EXPECT_GT(fold.x, 300) << "the fold button sits at the trailing end";
    host.find(label(TarvikL10n::s("agent.activity.diff.collapse"))).tap();
    EXPECT_EQ(closed, 1);
    // An empty line keeps the height of a line with text.
    EXPECT_NEAR(host.find(text(" ")).frame().height, host.find(text("}")).frame().height, 0.5);
    EXPECT_TRUE(host.contains(label(TarvikL10n::s("agent.activity.diff.a11y", {"Sources/App.swift", 3LL}))));

    // A count of zero or less is left out, each side by itself: 12345 and 0 show just "+12345".
    const struct {
        std::int64_t added;
        std::int64_t removed;
        std::string shown;
    } counts[] = {{0, 0, ""}, {-1, -4, ""}, {12345, 0, "+12345"}, {0, 1, minus + "1"}};
    for (const auto& entry : counts) {
        TestHost plain(View(snippet(entry.added, entry.removed)), {360, 200});
        EXPECT_FALSE(plain.contains(text("+0")) || plain.contains(text("+-1")) || plain.contains(text(minus + "0")));
        if (!entry.shown.empty()) {
            EXPECT_TRUE(plain.contains(text(entry.shown))) << entry.shown;
        }
        EXPECT_FALSE(plain.contains(label(TarvikL10n::s("agent.activity.diff.collapse"))));
        // The label gets the added count as it was given, even a -1 that isn't shown. The cast
        // yields the type of the literal 3LL used above, as std::int64_t may be plain long.
        EXPECT_TRUE(plain.contains(label(
            TarvikL10n::s("agent.activity.diff.a11y", {"Sources/App.swift", static_cast<long long>(entry.added)}))));
    }
}

TEST(DiffSnippetView, TintsAddedAndRemovedRowsInTheirDiffFills)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The white ground is set in the dark scheme too, so that one expectation for an unfilled
        // row serves both.
        TestHost host(View(snippet(3, 2, [] {})).padding(8).background(Rectangle().fill(Color::white)), {360, 200},
                      EnvironmentValues().with<ColorSchemeKey>(scheme));
        host.setScale(2);
        const QImage image = host.render();
        if (const char* folder = std::getenv("TARVIK_SHOTS"))
            host.writePng(
                std::string(folder) + "/diff-snippet-" + (scheme == ColorScheme::dark ? "dark" : "light") + ".png", 2);
        // Samples 10 points left of the text at half its height, where the row's fill shows
        // without a glyph. Points are doubled into pixels to match the scale of 2.
        const auto fillAt = [&](const std::string& shown) {
            const Rect row = host.find(text(shown)).frame();
            return image.pixelColor(int((row.x - 10) * 2), int((row.y + row.height / 2) * 2));
        };
        const auto expected = [&](const tarvik::NamedColor& color) {
            return scheme == ColorScheme::dark ? color.dark : color.light;
        };
        // Plain white has no leaning, so a row whose tint is missing fails against a green or red
        // one.
        const auto near = [](const QColor& drawn, const Color& wanted) {
            // The fills are translucent over white: only their leaning is compared.
            return (drawn.greenF() - drawn.redF() > 0.02) == (wanted.g - wanted.r > 0) &&
                   (drawn.redF() - drawn.greenF() > 0.02) == (wanted.r - wanted.g > 0);
        };
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        EXPECT_TRUE(near(fillAt("let streak = 0"), expected(TarvikTokens::Colors::diffAddFill())));
        EXPECT_TRUE(near(fillAt("var count = 1"), expected(TarvikTokens::Colors::diffRemoveFill())));
        const QColor context = fillAt("}");
        EXPECT_EQ(context, QColor(Qt::white)) << "a context row has no fill of its own";
    }
}
