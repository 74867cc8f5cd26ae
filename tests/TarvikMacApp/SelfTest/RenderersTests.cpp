/*
 * Runs the self-test renderers inside the test process and checks the status, the printed line and
 * the PNG that each one writes. The fixture tests share one pattern: capturedRun calls a renderer
 * while standard output is captured, and readPng loads the file for its size or pixels. Further
 * tests cover what feeds the pictures, namely the sample ledger, the reply file and the splitting
 * into rows. The drag arrow is checked twice, as path elements and as pixels against another
 * renderer.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikKit/Usage/Calendar.hpp"
#include "TarvikMacApp/SelfTest/Chunked.hpp"
#include "TarvikMacApp/SelfTest/DragArrow.hpp"
#include "TarvikMacApp/SelfTest/LiveScreens.hpp"
#include "TarvikMacApp/SelfTest/PngWriter.hpp"
#include "TarvikMacApp/SelfTest/SampleContent.hpp"
#include "TarvikMacApp/SelfTest/SelfTest.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikUI/DesignSystem/OrbState.hpp"
#include "TarvikViews/ImageHost.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tarvik::testing {

namespace {

struct RenderRun {
    int status;
    std::string printed;
};

template <class Render>
RenderRun capturedRun(Render render)
{
    ::testing::internal::CaptureStdout();
    // Capturing has begun by now and ends when the text is fetched below. GoogleTest allows one
    // capture of standard output at a time, so a render callable must not call capturedRun itself.
    const int status = render();
    return {status, ::testing::internal::GetCapturedStdout()};
}

// An unreadable file gives a null image of width and height 0 instead of an error, so the size
// checks of the callers also catch a missing picture.
QImage readPng(const std::filesystem::path& path)
{
    return QImage(QString::fromStdString(path.string()), "PNG");
}

} // namespace

// GoogleTest builds a new fixture for each test, so file names may repeat between tests without
// meeting.
class RenderersTest : public ::testing::Test {
protected:
    TarvikHome home;
    TempFolder out;
};

TEST_F(RenderersTest, EveryScreenShotIsAPictureOfTwoPixelsPerPoint)
{
    // The expected 2200 by 1400 pixels are a canvas of 1100 by 700 points at two pixels per point.
    // The capitalised name at the end is there for the comparison after the loop.
    for (const char* screen : {"marketplace", "picker", "signin", "code", "rows", "sidebar", "models", "computer",
                               "connectors", "usage", "live", "ask", "Marketplace"}) {
        const std::string path = (out / (std::string(screen) + ".png")).string();
        const RenderRun run = capturedRun([&] { return TarvikMacSelfTest::shot(screen, path); });
        EXPECT_EQ(run.status, 0) << screen;
        EXPECT_EQ(run.printed, "wrote " + path + "\n") << screen;
        const QImage image = readPng(path);
        EXPECT_EQ(image.width(), 2200) << screen;
        EXPECT_EQ(image.height(), 1400) << screen;
    }
    // A name is matched with its case: "Marketplace" is no screen of its own, so the main window is drawn.
    EXPECT_NE(readPng(out / "Marketplace.png"), readPng(out / "marketplace.png"));
    // A second unknown name must draw the main window as well. The assertion stops the test if
    // that fails, so the comparison below has a picture to work on.
    ASSERT_EQ(
        capturedRun([&] { return TarvikMacSelfTest::shot("no such screen", (out / "window.png").string()); }).status,
        0);
    // Images are compared pixel by pixel, so two renders in a row must come out identical. A clock
    // or a running animation in the main window would break this.
    EXPECT_EQ(readPng(out / "Marketplace.png"), readPng(out / "window.png"));
}

TEST_F(RenderersTest, AWriteThatFailsIsReportedAndLeavesNoFile)
{
    const std::string path = (out / "missing" / "shot.png").string();
    const RenderRun run = capturedRun([&] { return TarvikMacSelfTest::shot("code", path); });
    EXPECT_EQ(run.status, 1);
    // A search with rfind from position 0 can only match at the start, so this checks the prefix
    // and leaves the reason after the colon open.
    EXPECT_EQ(run.printed.rfind("could not write " + path + ": ", 0), 0u) << run.printed;
    EXPECT_FALSE(std::filesystem::exists(path));

    // The path is writable this time, so the null image is the only cause of failure. The caller's
    // own message is then printed in place of the "could not write" line, and no file is created.
    const std::string kept = (out / "kept.png").string();
    const RenderRun nothing = capturedRun(
        [&] { return TarvikMacSelfTest::writePng(QImage(), kept, "could not render the sheet"); });
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.printed, "could not render the sheet\n");
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(RenderersTest, TheUsageSampleSpendsOnElevenDaysSplitThreeToOne)
{
    // The time is read once and used for both the ledger and the queries, so they agree on which
    // day is today even if midnight passes during the test.
    const Date now = SystemClock::shared().now();
    const TarvikUsageLedger ledger = TarvikMacSelfTest::Samples::fortnightLedger(now);
    const TarvikCalendar calendar = TarvikCalendar::current();
    const auto days = ledger.byDay(calendar);
    // Days without spending get no entry, which is why a sample covering a fortnight yields 11.
    EXPECT_EQ(days.size(), 11u);
    EXPECT_EQ(ledger.spent(now, calendar), 2300);
    // The day is chosen by counting back from now: eight days ago holds the peak checked here, and
    // thirteen days ago is one of the days without spending.
    EXPECT_EQ(ledger.spent(*calendar.addingDays(-8, now), calendar), 26400);
    EXPECT_EQ(ledger.spent(*calendar.addingDays(-13, now), calendar), 0);
    for (const TarvikSpend& spend : ledger.spends) {
        EXPECT_EQ(spend.reason, "Designer · Gemini Flash");
        EXPECT_EQ(spend.credits, 0);
    }
    // A spend of 4,200 tokens shows the split: three quarters, 3,150, are input and one quarter,
    // 1,050, is output. The check for the end of the list must come before the iterator is used.
    const auto first = std::ranges::find_if(
        ledger.spends, [](const TarvikSpend& spend) { return spend.tokens.input + spend.tokens.output == 4200; });
    ASSERT_NE(first, ledger.spends.end());
    EXPECT_EQ(first->tokens.input, 3150);
    EXPECT_EQ(first->tokens.output, 1050);
}

TEST_F(RenderersTest, EveryLiveScreenIsCapturedAtTheWindowsPixelRatio)
{
    // Live screens follow the display's pixel ratio, unlike the screen shots with their fixed two
    // pixels per point. Without a primary screen the ratio is taken as 1, giving 1100 by 760.
    const double scale = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1;
    for (const char* screen : {"markdown", "agentpage", "skills", "skill", "working", "thinking", "chartmove",
                               "replyfile", "glass", "glass26", "maths", "x"}) {
        const std::string path = (out / (std::string("live-") + screen + ".png")).string();
        // No value is passed as the last argument, and "replyfile" must still draw a picture and
        // succeed.
        const RenderRun run = capturedRun([&] { return TarvikMacSelfTest::live(screen, path, std::nullopt); });
        EXPECT_EQ(run.status, 0) << screen;
        EXPECT_EQ(run.printed, "wrote " + path + "\n") << screen;
        const QImage image = readPng(path);
        EXPECT_EQ(image.width(), int(1100 * scale)) << screen;
        EXPECT_EQ(image.height(), int(760 * scale)) << screen;
    }
    // An unknown name is drawn, not refused: some ink on the white window.
    const QImage unknown = readPng(out / "live-x.png").convertToFormat(QImage::Format_ARGB32);
    // One pixel darker than middle grey is enough. Both loops test the flag, so the search ends at
    // the first such pixel.
    bool inked = false;
    for (int y = 0; y < unknown.height() && !inked; ++y)
        for (int x = 0; x < unknown.width() && !inked; ++x)
            inked = qGray(unknown.pixel(x, y)) < 128;
    EXPECT_TRUE(inked);
}

TEST_F(RenderersTest, TheReplyFileIsReadOnlyWhenItIsSmallUtf8Text)
{
    // One byte over the limit, the smallest size that has to be refused.
    const std::string big(TarvikMacSelfTest::replyFileLimit + 1, 'a');
    // The Latin-1 entry ends in a lone byte 0xE9, which opens a UTF-8 sequence that never
    // finishes, so the whole file is refused and not repaired. An entry without contents is never
    // written, which makes it the missing file.
    const struct {
        const char* name;
        std::optional<std::string> contents;
        std::optional<std::string> read;
    } cases[] = {
        {"reply.md", "## Heading\n\nÀ reply — read whole.", "## Heading\n\nÀ reply — read whole."},
        {"latin1.md", std::string("caf\xe9"), std::nullopt},
        {"big.md", big, std::nullopt},
        {"absent.md", std::nullopt, std::nullopt},
    };
    for (const auto& entry : cases) {
        if (entry.contents)
            out.write(entry.name, *entry.contents);
        EXPECT_EQ(TarvikMacSelfTest::readReplyFile((out / entry.name).string()), entry.read) << entry.name;
    }
    EXPECT_EQ(TarvikMacSelfTest::readReplyFile(std::nullopt), std::nullopt);
    // A folder exists but has no text to read, so it gives the same empty result as a missing
    // file.
    EXPECT_EQ(TarvikMacSelfTest::readReplyFile(out.path().string()), std::nullopt) << "a folder";
}

TEST_F(RenderersTest, TheInstallerPictureAndTheSheetsHaveTheirSizes)
{
    // Zero sizes mark the agent sheet, whose extent is not fixed here. It gets a lower bound at
    // the end instead: 48 points of padding plus one face of 92, times two pixels per point, is
    // 280 pixels.
    const struct {
        const char* name;
        std::function<int(const std::string&)> render;
        int width;
        int height;
    } cases[] = {
        {"dmg.png", TarvikMacSelfTest::dmgArt, 1760, 1120},
        {"orb-sheet.png", TarvikMacSelfTest::orbSheet, 1280, 980},
        {"agent-sheet.png", TarvikMacSelfTest::agentSheet, 0, 0},
    };
    for (const auto& entry : cases) {
        const std::string path = (out / entry.name).string();
        const RenderRun run = capturedRun([&] { return entry.render(path); });
        EXPECT_EQ(run.status, 0) << entry.name;
        EXPECT_EQ(run.printed, "wrote " + path + "\n") << entry.name;
        const QImage image = readPng(path);
        // Stops at an unreadable picture, which also covers the agent sheet, as its zero sizes
        // skip the checks below.
        ASSERT_FALSE(image.isNull()) << entry.name;
        if (entry.width > 0) {
            EXPECT_EQ(image.width(), entry.width) << entry.name;
            EXPECT_EQ(image.height(), entry.height) << entry.name;
        }
    }
    // Every agent face is 92 points wide with 14 between them, and 24 of padding each side.
    EXPECT_GE(readPng(out / "agent-sheet.png").width(), 2 * (48 + 92));
}

TEST(SelfTestChunked, SplitsInOrderWithTheRestLast)
{
    using TarvikMacSelfTest::chunked;
    const std::vector<int> seven{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(chunked(seven, 3), (std::vector<std::vector<int>>{{1, 2, 3}, {4, 5, 6}, {7}}));
    // A length that divides evenly leaves no empty group at the end, and an empty list gives no
    // groups at all rather than one empty group.
    EXPECT_EQ(chunked(seven, 7), (std::vector<std::vector<int>>{seven}));
    EXPECT_EQ(chunked(std::vector<int>{}, 4), (std::vector<std::vector<int>>{}));

    std::vector<std::string> states;
    for (const auto& entry : EnumNames<TarvikOrbState>::table)
        states.emplace_back(entry.second);
    // The names come in the order of the enum's table, so adding, renaming or moving a state
    // changes this list. Twelve states in groups of four leave no short last row.
    EXPECT_EQ(chunked(states, 4), (std::vector<std::vector<std::string>>{{"idle", "look", "wave", "walk"},
                                                                         {"think", "work", "celebrate", "sleep"},
                                                                         {"confused", "dizzy", "peek", "deliver"}}));
}

TEST(SelfTestDragArrow, TheOutlineStartsAtTheTailAndPointsRight)
{
    using Op = views::Path::Op;
    const views::Path path = TarvikDragArrow::path({0, 0, 268, 130});
    const auto& elements = path.elements();
    // The eleven elements are two closed outlines. The shaft takes 0 to 4: move, cubic, line,
    // cubic, close. The head takes 5 to 10: move, four quads, close. The indices below rely on
    // this order.
    ASSERT_EQ(elements.size(), 11u);
    ASSERT_EQ(elements[0].op, Op::move);
    EXPECT_DOUBLE_EQ(elements[0].v[0], 4);
    EXPECT_DOUBLE_EQ(elements[0].v[1], 84.1);
    // The shaft is 1.8 high at its tail and 11 where the head sits on it.
    ASSERT_EQ(elements[3].op, Op::cubic);
    // The first two values of an element are its end point, also for curves, whose control points
    // come after. The tail therefore runs from 84.1 to 85.9, a height of 1.8, and the tolerance
    // takes up the rounding of the subtraction.
    EXPECT_NEAR(elements[3].v[1] - elements[0].v[1], 1.8, 1e-9);
    EXPECT_DOUBLE_EQ(elements[1].v[0], 206);
    EXPECT_NEAR(elements[2].v[1] - elements[1].v[1], 11, 1e-9);
    // The head starts and ends at its tip.
    ASSERT_EQ(elements[5].op, Op::move);
    EXPECT_DOUBLE_EQ(elements[5].v[0], 262);
    EXPECT_DOUBLE_EQ(elements[5].v[1], 41);
    ASSERT_EQ(elements[9].op, Op::quad);
    EXPECT_DOUBLE_EQ(elements[9].v[0], 262);
    EXPECT_DOUBLE_EQ(elements[9].v[1], 41);
}

TEST(SelfTestDragArrow, TheFilledArrowMatchesTheSamePathDrawnByAnotherRenderer)
{
    // The shell's command -v fails when the tool is not on the path, and the test is then skipped
    // rather than failed.
    if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "rsvg-convert is not installed (librsvg2-bin)";
    TempFolder folder;
    // The outline worked out by hand for a 268 × 130 box, in SVG's own path syntax.
    folder.write("arrow.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="536" height="260" viewBox="0 0 268 130">
<path fill="black" fill-rule="nonzero" d="M 4 84.1 C 85.76 35.15 176.88 33.5 206 45.5 L 206 56.5 C 176.88 44.5 85.76 42.85 4 85.9 Z
M 262 41 Q 238 23 206 21 Q 214 33 218 47 Q 224 57 220 71 Q 246 59 262 41 Z"/>
</svg>
)");
    // The single quotes keep a folder path with spaces together as one argument.
    const std::string command = "rsvg-convert -o '" + (folder / "reference.png").string() + "' '" +
                                (folder / "arrow.svg").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const QImage reference = readPng(folder / "reference.png").convertToFormat(QImage::Format_ARGB32);
    // The reference must be exactly the 268 by 130 box at two pixels per unit, the same size and
    // scale as asked of ImageHost below. The pixel loop walks both images with one pair of
    // coordinates, so equal sizes are its precondition.
    ASSERT_EQ(reference.size(), QSize(536, 260));

    views::ImageHost host(TarvikDragArrow{}.body().fill(views::Color::black), {268, 130}, 2);
    const QImage drawn = host.render().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), reference.size());

    int covered = 0;
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            // Both pictures are black on a transparent ground, so alpha alone tells how far the
            // arrow covers a pixel.
            const int ours = qAlpha(drawn.pixel(x, y));
            const int theirs = qAlpha(reference.pixel(x, y));
            // Comparisons add as 0 or 1. A pixel counts as covered when the reference is more than
            // half opaque, and as differing only when the two alphas are more than 96 of 255
            // apart.
            covered += theirs > 128;
            differing += std::abs(ours - theirs) > 96;
        }
    // Makes sure that there is an arrow to compare with, and keeps the allowance meaningful: the
    // limit below is a fiftieth of the covered pixels, so 10,000 covered pixels would need fewer
    // than 200 differing ones.
    ASSERT_GT(covered, 2000) << "the reference drew the arrow";
    // Only antialiased edge pixels may come out differently.
    EXPECT_LT(differing, covered / 50) << differing << " of " << covered;
}

} // namespace tarvik::testing
