/*
 * Checks the lines the self test prints and the pass or fail decision behind each, without
 * starting the application. The line tests feed chosen numbers, colours and ids to the verdict
 * functions, mostly at the values where a result flips. The picture test goes the whole way: it
 * fills scratch models with sample data, draws each check's picture, measures it by ink or centre
 * colour and passes that to the same verdict functions. A verdict holds the finished line and a
 * passed flag, and both matter, since the line is what a person reads and the flag is what counts.
 */
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/SelfTest/Measurements.hpp"
#include "TarvikMacApp/SelfTest/SelfTestChecks.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;
using TarvikMacSelfTest::Verdict;

namespace {

// A grey has equal red, green and blue, so its luma is the level itself however the channels are
// weighted: level 99 reads back as "r99 g99 b99".
View panelOfLuma(int level)
{
    return View(Color::grey(level / 255.0));
}

void expectVerdict(const Verdict& verdict, const std::string& line, bool passed, const std::string& what)
{
    EXPECT_EQ(verdict.line, line) << what;
    EXPECT_EQ(verdict.passed, passed) << what;
}

} // namespace

TEST(SelfTestLines, LabelsFillTwentySixCharactersAndLongerOnesAreCut)
{
    // A line is two spaces, the label padded to 26 characters, one space and the result. "pet"
    // therefore gets 23 spaces of padding, while the 26 letters below get none.
    EXPECT_EQ(TarvikMacSelfTest::resultLine("pet", "✓ 0.300 ink"), "  pet                        ✓ 0.300 ink");
    EXPECT_EQ(TarvikMacSelfTest::resultLine("abcdefghijklmnopqrstuvwxyz", "x"), "  abcdefghijklmnopqrstuvwxyz x");
    // "avatar · " takes nine characters (the dot is one, whatever its bytes), leaving seventeen of the id.
    EXPECT_EQ(TarvikMacSelfTest::resultLine("avatar · market-researcher-two", "✓ 0.400 ink"),
              "  avatar · market-researcher ✓ 0.400 ink");
}

TEST(SelfTestLines, RenderChecksPassAtTheirMinimumAndFailWithoutAnImage)
{
    struct Case {
        double ink;
        double minimum;
        const char* line;
        bool passed;
    };
    // The minimum itself passes: 0.001 against 0.001. An ink of 0.0004 fails and prints as 0.000,
    // since three decimals are shown. A negative ink means that there was no image, which has its
    // own wording and no number.
    const Case cases[] = {
        {0.25, 0.02, "  orb · idle                 ✓ 0.250 ink", true},
        {0.001, 0.001, "  orb · idle                 ✓ 0.001 ink", true},
        {0.0004, 0.001, "  orb · idle                 ✕ 0.000 ink (wanted ≥ 0.001)", false},
        {0.019, 0.02, "  orb · idle                 ✕ 0.019 ink (wanted ≥ 0.020)", false},
        {-1, 0.001, "  orb · idle                 ✕ produced no image", false},
    };
    for (const auto& entry : cases)
        expectVerdict(TarvikMacSelfTest::renderVerdict("orb · idle", entry.ink, entry.minimum), entry.line,
                      entry.passed, std::to_string(entry.ink));
}

TEST(SelfTestLines, ATokenColourThatDoesNotResolveDrewNothing)
{
    // Goes the way of the real check: the colour is drawn, its centre read back as text, and that
    // text judged.
    for (const auto& [name, colour] : TarvikMacSelfTest::tokenColours()) {
        const auto verdict = TarvikMacSelfTest::tokenVerdict(
            name, TarvikMacSelfTest::centre(TarvikMacSelfTest::tokenPicture(colour)));
        EXPECT_TRUE(verdict.passed) << verdict.line;
    }
    // A name with no colour behind it still gives a picture, but one with nothing drawn on it.
    // This must be told apart from "no image", the text used below when there is no picture at
    // all.
    const auto missing = tarvik::NamedColor::fromBundle("NoSuchColourAnywhere");
    expectVerdict(
        TarvikMacSelfTest::tokenVerdict("Sheet", TarvikMacSelfTest::centre(TarvikMacSelfTest::tokenPicture(missing))),
        "  Sheet                      ✕ did not resolve — drew nothing", false, "unresolved");
    expectVerdict(TarvikMacSelfTest::tokenVerdict("Sheet", "no image"),
                  "  Sheet                      ✕ produced no image", false, "no image");
}

TEST(SelfTestLines, ThemesJudgeThePanelsLumaAtTheirBoundaries)
{
    const TarvikMacTheme dark{TarvikMacTheme::Case::dark};
    const TarvikMacTheme grey{TarvikMacTheme::Case::grey};
    struct Case {
        TarvikMacTheme theme;
        int level;
        const char* line;
        bool passed;
    };
    // Dark and Grey stand for the two kinds of theme. The dark one passes at 99 and fails at 100;
    // the light one passes at 151 and fails at 150. The two limits are apart, so a change to one
    // doesn't move the other.
    const Case cases[] = {
        {dark, 99, "  theme · Dark               ✓ r99 g99 b99", true},
        {dark, 100, "  theme · Dark               ✕ r100 g100 b100 — a dark theme drew light", false},
        {grey, 151, "  theme · Grey               ✓ r151 g151 b151", true},
        {grey, 150, "  theme · Grey               ✕ r150 g150 b150 — a light theme drew dark", false},
    };
    for (const auto& entry : cases)
        expectVerdict(TarvikMacSelfTest::themeVerdict(entry.theme, TarvikMacSelfTest::centre(panelOfLuma(entry.level))),
                      entry.line, entry.passed, std::to_string(entry.level));
}

TEST(SelfTestLines, AnUndrawnPanelOrNoImageFailsEveryTheme)
{
    for (const auto& theme : TarvikMacTheme::allCases()) {
        // With nothing drawn, the centre reads r255 g0 b255. That colour has to fail dark and
        // light themes alike, or an empty panel could pass for one of them.
        const auto undrawn = TarvikMacSelfTest::themeVerdict(theme, TarvikMacSelfTest::centre(EmptyView()));
        EXPECT_FALSE(undrawn.passed) << undrawn.line;
        // The search stops at "a " because the words after it depend on whether the theme is dark
        // or light.
        EXPECT_NE(undrawn.line.find("✕ r255 g0 b255 — a "), std::string::npos) << undrawn.line;
        const auto nothing = TarvikMacSelfTest::themeVerdict(theme, "no image");
        EXPECT_FALSE(nothing.passed) << nothing.line;
        EXPECT_TRUE(nothing.line.ends_with("✕ produced no image")) << nothing.line;
    }
}

TEST(SelfTestLines, MissingPortraitsMakeOneLineNamingEveryId)
{
    const auto ids = TarvikMacSelfTest::agentArtIds();
    ASSERT_EQ(ids.front(), "orb");
    expectVerdict(TarvikMacSelfTest::agentArtVerdict(ids),
                  TarvikMacSelfTest::resultLine("agent art", "✓ all " + std::to_string(ids.size()) + " drawn"), true,
                  "every portrait");
    // Ids that have a drawing, here "orb" and "forge", are left out, and the missing ones keep the
    // order in which they were given.
    expectVerdict(TarvikMacSelfTest::agentArtVerdict({"orb", "nobody-here", "forge", "nor-here"}),
                  "  agent art                  ✕ no drawing for nobody-here, nor-here", false, "two missing");

    // The first argument holds the names that are shared, so an empty list is the passing case;
    // the count is only printed.
    expectVerdict(TarvikMacSelfTest::agentNamesVerdict({}, ids.size()),
                  TarvikMacSelfTest::resultLine("agent names", "✓ " + std::to_string(ids.size()) + " unique"), true,
                  "unique");
    expectVerdict(TarvikMacSelfTest::agentNamesVerdict({"Atlas", "Nova"}, ids.size()),
                  "  agent names                ✕ shared by two agents: Atlas, Nova", false, "shared");

    // Without a measurement there is no verdict at all, neither a pass nor a failure.
    EXPECT_EQ(TarvikMacSelfTest::sidebarColumnsVerdict(std::nullopt), std::nullopt);
    // The mark stands two columns further left here than in resultLine's output, so the expected
    // text is spelled out in full.
    EXPECT_EQ(TarvikMacSelfTest::sidebarColumnsVerdict(0)->line, "  sidebar columns          ✓ titles share a column");
    expectVerdict(*TarvikMacSelfTest::sidebarColumnsVerdict(3),
                  "  sidebar columns          ✕ chat title is 3pt out of line", false, "gap");
}

// Every picture of the run over its sample models draws what its check asks, and each theme's
// panel has the brightness of its kind.
TEST(SelfTestPictures, EveryPictureOfTheRunPasses)
{
    // Each model is filled for the pictures it serves: one has a turn to show, one stays empty for
    // the empty state, and two hold a sample folder. All of them live until the end of the test,
    // past the loop that draws the pictures.
    const auto transcript = TarvikMacModel::scratch();
    transcript->remember(TarvikMacSelfTest::sampleTurn());
    const auto empty = TarvikMacModel::scratch();
    const auto window = TarvikMacModel::scratch();
    TarvikMacSelfTest::fileSampleFolder(*window, "TarvikAI");
    const auto pet = TarvikMacModel::scratch();
    const auto classic = TarvikMacModel::scratch();
    TarvikMacSelfTest::fileSampleFolder(*classic, "Work");
    // Stops the test here if the folder was not filed, since the next line indexes into the list.
    ASSERT_EQ(classic->library.peek().folders.size(), 1u);
    EXPECT_EQ(classic->library.peek().folders[0].chats[0].title, "Pricing page");

    std::vector<TarvikMacSelfTest::RenderCheck> checks = TarvikMacSelfTest::textChecks();
    for (auto more : {TarvikMacSelfTest::chatChecks(*transcript, *empty), TarvikMacSelfTest::orbChecks(),
                      TarvikMacSelfTest::screenChecks(*transcript, *window, *pet), TarvikMacSelfTest::avatarChecks(),
                      TarvikMacSelfTest::classicChecks(*classic)})
        checks.insert(checks.end(), more.begin(), more.end());
    for (const auto& check : checks) {
        const auto verdict = TarvikMacSelfTest::renderVerdict(
            check.label, TarvikMacSelfTest::ink(check.picture, check.side), check.minimum);
        EXPECT_TRUE(verdict.passed) << verdict.line;
    }

    for (const auto& theme : TarvikMacTheme::allCases()) {
        // Fresh settings for each theme, so the theme is the only thing that differs between the
        // panels.
        TarvikMacSettings settings;
        settings.theme = theme;
        const auto verdict = TarvikMacSelfTest::themeVerdict(
            theme, TarvikMacSelfTest::centre(TarvikMacSelfTest::themePicture(settings)));
        EXPECT_TRUE(verdict.passed) << verdict.line;
    }
}
