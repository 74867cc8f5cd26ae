/*
 * Checks the helpers that turn a drawn view into numbers: the share of inked pixels, the colour of
 * the middle pixel, its brightness, and the column where a sidebar title starts. Centre returns
 * text which luma then parses, so the form of that text binds the two. Failure travels as a value
 * through these helpers, as -1, a message or nullopt, and is kept apart from real results such as
 * a share of 0.
 */
#include "TarvikMacApp/SelfTest/Measurements.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/OrbTheme/OrbRowParts.hpp"
#include "TarvikMacApp/OrbTheme/OrbSidebarRow.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

Color byteColour(int red, int green, int blue)
{
    return Color::rgb(red / 255.0, green / 255.0, blue / 255.0);
}

// The shift moves the whole row sideways by that many points. The leading width of 34 equals that
// of the chat row, which is why the titles line up when both shifts are 0.
View measuredAgentRow(double shift)
{
    return View(OrbSidebarRow{.leading = TarvikAgentFace{.id = "orb", .size = 34, .teams = {}},
                              .title = "Ambrel",
                              .leadingWidth = 34,
                              .height = 44})
        .offset(shift, 0);
}

View measuredChatRow(double shift)
{
    return View(OrbSidebarRow{.leading = OrbChatDot{.unread = false}, .title = "Ambrel", .leadingWidth = 34})
        .offset(shift, 0);
}

} // namespace

TEST(SelfTestMeasurements, InkCountsPixelsThatAreNotNearWhite)
{
    struct Case {
        const char* name;
        View view;
        double side;
        double share;
    };
    // The border lies between 229 and 230: grey 230 is not ink, yet a single channel at 229 makes
    // the pixel count. The shares are ink over area, so 12 × 12 = 144 out of 120 × 120 = 14,400
    // gives 0.01, and a 350 by 700 block in a 700 square gives 0.5.
    const Case cases[] = {
        {"nothing drawn", EmptyView(), 120, 0},
        {"black", View(Color::black), 120, 1},
        {"grey 230", View(byteColour(230, 230, 230)), 120, 0},
        {"one channel 229", View(byteColour(230, 229, 230)), 120, 1},
        {"144 ink pixels", Rectangle().fill(Color::black).frame({.width = 12, .height = 12}), 120, 0.01},
        {"a square of 700", Rectangle().fill(Color::black).frame({.width = 350, .height = 700}), 700, 0.5},
    };
    for (const auto& entry : cases)
        EXPECT_DOUBLE_EQ(TarvikMacSelfTest::ink(entry.view, entry.side), entry.share) << entry.name;
}

TEST(SelfTestMeasurements, APictureTheRendererRefusesGivesNoImage)
{
    const View unknown = SystemImage("no.such.symbol.anywhere");
    // Here -1 stands for no picture, so it cannot be mistaken for the 0 of a view that draws
    // nothing.
    EXPECT_EQ(TarvikMacSelfTest::ink(unknown, 120), -1);
    EXPECT_EQ(TarvikMacSelfTest::centre(unknown), "no image");
    // The failure passes through both steps: the message holds no numbers, so luma gives -1 as
    // well.
    EXPECT_EQ(TarvikMacSelfTest::luma(TarvikMacSelfTest::centre(unknown)), -1);
}

TEST(SelfTestMeasurements, CentreReadsTheMiddlePixelOverMagenta)
{
    struct Case {
        const char* name;
        View view;
        const char* text;
    };
    // Magenta behind the view makes transparency visible. The empty view and the hollow ring let
    // it through at the middle, while a white view hides it, so an unpainted middle and a white
    // one read differently.
    const Case cases[] = {
        {"nothing", EmptyView(), "r255 g0 b255"},
        {"white", View(Color::white), "r255 g255 b255"},
        {"black", View(Color::black), "r0 g0 b0"},
        {"a ring whose middle is empty", Circle().stroke(Color::black, 4).frame({.width = 30, .height = 30}),
         "r255 g0 b255"},
        {"a dot in the middle", Rectangle().fill(byteColour(12, 34, 56)).frame({.width = 2, .height = 2}),
         "r12 g34 b56"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikMacSelfTest::centre(entry.view), entry.text) << entry.name;
}

TEST(SelfTestMeasurements, LumaWeighsThreeNumbersOrGivesMinusOne)
{
    // The results fit weights of 0.299, 0.587 and 0.114: 10, 20 and 30 give 2.99 + 11.74 + 3.42 =
    // 18.15, so 18. Words without a number after their first letter are skipped, and exactly three
    // numbers must remain. In "r10 gx b30 c40" the three are 10, 30 and 40, which give 25, while
    // "r10 g20 b3z" is left with two and gives -1.
    const std::pair<const char*, int> cases[] = {
        {"r255 g0 b255", 105},     {"r255 g255 b255", 255}, {"r0 g0 b0", 0},     {"r99 g99 b99", 99},
        {"no image", -1},          {"no context", -1},      {"r255 g0", -1},     {"r1 g2 b3 a4", -1},
        {"  r10   g20  b30 ", 18}, {"r10 gx b30 c40", 25},  {"r10 g20 b3z", -1}, {"", -1},
    };
    for (const auto& [text, luma] : cases)
        EXPECT_EQ(TarvikMacSelfTest::luma(text), luma) << '"' << text << '"';
}

TEST(SelfTestMeasurements, TheSidebarsTitlesShareAColumnAndAShiftOfOnePointShows)
{
    // The form without arguments measures the application's own pair of rows, so this line fails
    // when a change to either moves its title.
    EXPECT_EQ(TarvikMacSelfTest::titleColumnGap(), 0);
    EXPECT_EQ(TarvikMacSelfTest::titleColumnGap(measuredAgentRow(0), measuredChatRow(0)), 0);
    EXPECT_EQ(TarvikMacSelfTest::titleColumnGap(measuredAgentRow(1), measuredChatRow(0)), 1);
    // Moving the chat row instead of the agent row also gives 1 and not -1, since the gap has no
    // sign.
    EXPECT_EQ(TarvikMacSelfTest::titleColumnGap(measuredAgentRow(0), measuredChatRow(1)), 1);
    // A row with nothing dark beyond its leading column has no title to measure.
    EXPECT_EQ(TarvikMacSelfTest::titleColumnGap(measuredAgentRow(0), EmptyView()), std::nullopt);
    EXPECT_EQ(TarvikMacSelfTest::titleStart(EmptyView(), 28), std::nullopt);
}

TEST(SelfTestMeasurements, AnExecutableWithoutSignatureIsUnsigned)
{
    EXPECT_EQ(TarvikMacSelfTest::signature(), "unsigned");
}
