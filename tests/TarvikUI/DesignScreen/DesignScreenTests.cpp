/*
 * Checks the design screen and the plates on its tool cards. The plate tests count and place the
 * marks of a generated texture path. The screen tests build the screen through designScreen(),
 * whose callbacks write into a Presses record, then run it in a TestHost that finds views by id,
 * text or label, taps them and advances time. Layout is judged from view frames, actions from the
 * record, and the colour scheme from a rendered pixel.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignScreen/DesignScreen.hpp"
#include "TarvikUI/DesignScreen/ToolPlate.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace tarvik::views;

namespace design_screen_test {

// Where each line, ring or dot of a texture begins: one subpath each.
std::vector<Point> plateMarks(const Path& path)
{
    std::vector<Point> starts;
    for (const auto& element : path.elements())
        if (element.op == Path::Op::move)
            starts.push_back({element.v[0], element.v[1]});
    return starts;
}

// Gives each entry a random id, so two chats with the same title still differ and rows can be
// found by id.
TarvikHistoryEntry chat(std::string title, std::optional<TarvikTool> tool, std::string time = "2 h ago")
{
    return {tarvik::Uuid::random(), std::move(title), std::move(time), false, TarvikPlatform::ios, tool};
}

// Collects what the screen's callbacks report. The callbacks hold a reference to it, so it must be
// declared before the host and outlive it.
struct Presses {
    int back = 0;
    std::vector<TarvikTool> picked;
    std::vector<TarvikHistoryEntry> opened;
};

TarvikDesignScreen designScreen(std::vector<TarvikHistoryEntry> chats, Presses& presses)
{
    return {.toolChats = std::move(chats),
            .onBack = [&presses] { ++presses.back; },
            .onPick = [&presses](TarvikTool tool) { presses.picked.push_back(tool); },
            .onOpenChat = [&presses](const TarvikHistoryEntry& entry) { presses.opened.push_back(entry); }};
}

} // namespace design_screen_test

using namespace design_screen_test;

TEST(ToolPlate, TextureOfACardPlateFollowsTheSeedsMagnitude)
{
    using Pattern = TarvikPlateTexture::Pattern;
    // The expected pattern follows the seed's magnitude modulo 3: 0 hatches, 1 draws rings, 2
    // draws dots. So 3 and 0 hatch, and 4 and -4 give rings. The most negative seed has magnitude
    // 2^63, which leaves 2 and gives dots; a signed 64-bit integer cannot hold that magnitude, so
    // plain negation would overflow. A plate too small for its pattern keeps the pattern but has
    // an empty path.
    const struct {
        const char* name;
        Size size;
        std::int64_t seed;
        Pattern pattern;
        std::size_t marks;
    } cases[] = {
        {"hatching", {138, 184}, 3, Pattern::hatching, 23},
        {"zero seed hatches", {138, 184}, 0, Pattern::hatching, 23},
        {"rings", {138, 184}, 4, Pattern::rings, 12},
        {"negative seed, same rings", {138, 184}, -4, Pattern::rings, 12},
        {"dots", {138, 184}, 5, Pattern::dots, 70},
        {"most negative seed", {138, 184}, std::numeric_limits<std::int64_t>::min(), Pattern::dots, 70},
        {"too narrow for a ring", {9, 184}, 1, Pattern::rings, 0},
        {"too narrow for a dot", {14, 184}, 2, Pattern::dots, 0},
        {"too low for a dot", {138, 14}, 2, Pattern::dots, 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto texture = TarvikPlateTexture::make(entry.size, entry.seed);
        EXPECT_EQ(texture.pattern, entry.pattern);
        EXPECT_EQ(plateMarks(texture.path).size(), entry.marks);
    }

    // Lines run from x = -184 to x = 124, rings from radius 18 to 260 around the bottom-left
    // corner, dots from (14, 14) in 7 columns of 10 rows.
    const auto lines = plateMarks(TarvikPlateTexture::make({138, 184}, 3).path);
    EXPECT_EQ(lines.front().x, -184);
    EXPECT_EQ(lines.back().x, 124);
    EXPECT_EQ(lines.front().y, 184);
    const auto rings = plateMarks(TarvikPlateTexture::make({138, 184}, 4).path);
    // The corner is at (0, 184) and a ring's subpath begins on its right side, so the start's x
    // equals the radius.
    EXPECT_DOUBLE_EQ(rings.front().x, 18);
    EXPECT_DOUBLE_EQ(rings.back().x, 260);
    EXPECT_DOUBLE_EQ(rings.back().y, 184);
    const auto dots = plateMarks(TarvikPlateTexture::make({138, 184}, 5).path);
    // A dot's subpath also begins at its right side: 4 across and 2 down from the top left of its
    // 4-point box.
    EXPECT_DOUBLE_EQ(dots.front().x, 14 + 4);
    EXPECT_DOUBLE_EQ(dots.front().y, 14 + 2);
    EXPECT_DOUBLE_EQ(dots.back().x, 14 + 6 * 18 + 4);
    EXPECT_DOUBLE_EQ(dots.back().y, 14 + 9 * 18 + 2);

    EXPECT_EQ(TarvikPlateTexture::make({138, 184}, -4).path.elements().size(),
              TarvikPlateTexture::make({138, 184}, 4).path.elements().size());
}

TEST(ToolPlate, ATextureIsKeptPerToolWithoutASeedAndAGivenSeedIsKeptAsGiven)
{
    // Equal plates for one tool mean that the default seed does not vary from call to call, so a
    // card's texture stays put when the screen is built again.
    EXPECT_EQ(TarvikToolPlate(TarvikTool::music), TarvikToolPlate(TarvikTool::music));
    EXPECT_GE(TarvikToolPlate(TarvikTool::music).seed, 0);
    EXPECT_EQ(TarvikToolPlate(TarvikTool::music, -7).seed, -7);
}

TEST(DesignScreen, ListsTheRailOfAllToolsAndThePastChats)
{
    Presses presses;
    {
        TestHost host(designScreen({}, presses), {390, 844});
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("design.chats.empty"))));
        // All ten kinds, presentation first, left to right.
        double x = -1e9;
        // Cards beyond the window's edge still have frames, so the whole rail's order can be read
        // without scrolling. The starting x lies far to the left so that the first card passes the
        // comparison.
        for (const TarvikTool tool : tarvik::allTools) {
            const Rect card = host.find(id(tarvik::toolId(tool))).frame();
            EXPECT_GT(card.x, x) << tarvik::toolId(tool);
            EXPECT_EQ(card.width, 138) << tarvik::toolId(tool);
            x = card.x;
        }
    }

    const auto drawn = chat("Cover art", std::nullopt, "Yesterday");
    const auto song = chat("Theme song", TarvikTool::music);
    TestHost host(designScreen({drawn, song}, presses), {390, 844});
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("design.chats.empty"))));
    // Without a tool the row says when; with one, which tool.
    EXPECT_TRUE(host.contains(text("Yesterday")));
    // The song's time is the default of chat(); its row gives the tool's name in place of the
    // time.
    EXPECT_FALSE(host.contains(text("2 h ago")));
    EXPECT_TRUE(host.contains(text(tarvik::localizedName(TarvikTool::music))));
    // Rows keep the order in which the chats were passed in.
    EXPECT_LT(host.find(id(drawn.id.string())).frame().y, host.find(id(song.id.string())).frame().y);
}

// A phone-wide window shows two and a half cards: a cue at the cut edge says more lies beyond and
// brings each hidden card wholly into view in turn, and the rail's far end cues the way back; a
// wide window needs no cue.
TEST(DesignScreen, EveryToolIsReachableThroughTheRailsCues)
{
    Presses presses;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        TestHost host(designScreen({}, presses), {390, 844}, EnvironmentValues().with<ColorSchemeKey>(scheme));
        const std::string more = TarvikL10n::s("design.rail.more");
        const std::string earlier = TarvikL10n::s("design.rail.earlier");
        // Frames are in window coordinates, so a card is wholly visible when it lies between 0 and
        // the window width of 390.
        const auto wholly = [&](TarvikTool tool) {
            const Rect card = host.find(id(tarvik::toolId(tool))).frame();
            return card.x >= 0 && card.maxX() <= 390;
        };
        EXPECT_TRUE(host.contains(label(more)));
        EXPECT_FALSE(host.contains(label(earlier)));
        tarvik::testing::writeRender(host, std::string("design-rail") + (scheme == ColorScheme::dark ? "-dark" : ""));
        std::vector<TarvikTool> seen;
        // The limit makes a rail whose cue never goes away fail the checks below instead of
        // looping for good.
        for (int press = 0; press < 20; ++press) {
            // Cards are noted before the press, so those visible at the start count, and so do
            // those at the far end, where the loop stops because the cue is gone.
            for (const TarvikTool tool : tarvik::allTools)
                if (wholly(tool) && std::ranges::find(seen, tool) == seen.end())
                    seen.push_back(tool);
            if (!host.contains(label(more)))
                break;
            host.find(label(more)).tap();
            // Moves the host's time on so that the scroll has settled before frames are read
            // again.
            host.advance(1);
        }
        // Comparing order as well as content catches a press that jumps past a card, even if that
        // card comes into view later.
        EXPECT_EQ(seen, std::vector<TarvikTool>(tarvik::allTools.begin(), tarvik::allTools.end()));
        EXPECT_TRUE(wholly(tarvik::allTools.back()));
        ASSERT_TRUE(host.contains(label(earlier)));
        tarvik::testing::writeRender(host,
                                     std::string("design-rail-end") + (scheme == ColorScheme::dark ? "-dark" : ""));
        for (int press = 0; press < 20 && host.contains(label(earlier)); ++press) {
            host.find(label(earlier)).tap();
            host.advance(1);
        }
        EXPECT_TRUE(wholly(tarvik::allTools.front()));
        EXPECT_TRUE(host.contains(label(more)));
        // The cues lie on the rail of cards, and pressing them must not count as picking a tool.
        EXPECT_TRUE(presses.picked.empty());
    }
    // A window wide enough for the whole rail shows no cue.
    TestHost wide(designScreen({}, presses), {1600, 844});
    EXPECT_FALSE(wide.contains(label(TarvikL10n::s("design.rail.more"))));
    EXPECT_FALSE(wide.contains(label(TarvikL10n::s("design.rail.earlier"))));
}

TEST(DesignScreen, EachPressCallsItsActionOnce)
{
    Presses presses;
    const auto song = chat("Theme song", TarvikTool::music);
    TestHost host(designScreen({song}, presses), {390, 844});
    host.find(label(tarvik::localizedName(TarvikTool::docs))).tap();
    host.find(text("Theme song")).tap();
    host.find(label(TarvikL10n::s("common.close"))).tap();
    // Comparing whole lists catches a second call as well as a wrong argument. The opened entry
    // must equal the one passed in, random id included.
    EXPECT_EQ(presses.picked, std::vector<TarvikTool>{TarvikTool::docs});
    EXPECT_EQ(presses.opened, std::vector<TarvikHistoryEntry>{song});
    EXPECT_EQ(presses.back, 1);
}

TEST(DesignScreen, RendersInBothSchemes)
{
    Presses presses;
    const std::vector<TarvikHistoryEntry> chats{chat("Q3 review deck", TarvikTool::presentation),
                                                chat("Cover art", std::nullopt, "Yesterday"),
                                                chat("Theme song", TarvikTool::music)};
    // Draws four images: the list with chats and without, in light and dark.
    for (const auto& [name, shown] : {std::pair{"chats", chats}, std::pair{"empty", std::vector<TarvikHistoryEntry>{}}})
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TestHost host(designScreen(shown, presses), {390, 760}, EnvironmentValues().with<ColorSchemeKey>(scheme));
            host.setScale(2);
            const QImage image = host.render();
            // The canvas colour of the scheme lies behind the headline.
            const Color canvas = TarvikTokens::Colors::canvas().resolved(scheme);
            // Samples 4 pixels in from the bottom right, which is 2 points at scale 2. The
            // tolerance of 0.02 allows about 5 of 255 steps for rounding.
            const QColor corner = image.pixelColor(image.width() - 4, image.height() - 4);
            EXPECT_NEAR(corner.redF(), canvas.r, 0.02) << name;
            // Pictures are written just when this variable names a folder, under names such as
            // design-empty-dark.png.
            if (const char* folder = std::getenv("TARVIK_SHOTS"))
                host.writePng(std::string(folder) + "/design-" + name +
                                  (scheme == ColorScheme::dark ? "-dark.png" : "-light.png"),
                              2);
        }
}
