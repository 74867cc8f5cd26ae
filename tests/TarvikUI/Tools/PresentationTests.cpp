/*
 * Checks the text rules behind slides and Markdown: cutting a deck into slides at its headings,
 * cleaning slide numbers out of titles, choosing a deck's theme from a seed, and sorting lines by
 * kind. The tests are mostly tables of input and expected result and share no state, so their
 * order does not matter. Characters outside ASCII are spelled as UTF-8 bytes: E2 80 94 is an em
 * dash, E2 80 93 an en dash and E2 80 A2 a round bullet.
 */
#include "TarvikUI/Tools/MarkdownText.hpp"
#include "TarvikUI/Tools/SlideParser.hpp"
#include "TarvikUI/Tools/SlidesView.hpp"

#include <gtest/gtest.h>

using Line = TarvikMarkdownText::Line;

TEST(SlideParser, ReadsTheWorkedDeck)
{
    const std::string deck =
        "# Deck\nIntro line\n## Slide 1 \xE2\x80\x94 Problem\n- Slow\n* Costly\n\xE2\x80\xA2 Manual\n";
    // Slides are numbered from 0. A heading opens a slide and the lines under it become its
    // points, with the marks "-", "*" and the round bullet removed. The second heading also loses
    // its "Slide 1" and dash.
    const std::vector<TarvikSlide> expected{{0, "Deck", {"Intro line"}}, {1, "Problem", {"Slow", "Costly", "Manual"}}};
    EXPECT_EQ(TarvikSlideParser::slides(deck), expected);

    // A mark needs a space after it to count: "- item" becomes "item" even when indented, while
    // "-dash" and "#tag" stay as they are. Bare hashes still open a slide, with an empty title,
    // and so do lines that come before the first heading. "\r\n" and a lone "\r" both end a line.
    const struct {
        const char* name;
        std::string text;
        std::vector<TarvikSlide> slides;
    } cases[] = {
        {"blank", " \n\t\n\n", {}},
        {"two headings in a row", "## A\n## B", {{0, "A", {}}, {1, "B", {}}}},
        {"bare hashes then a bullet", "##\n- x", {{0, "", {"x"}}}},
        {"lines before the first heading", "lead\n# T\n", {{0, "", {"lead"}}, {1, "T", {}}}},
        {"marks kept when they are not bullets",
         "   - item\n-dash\n#tag\n1. First",
         {{0, "", {"item", "-dash", "#tag", "1. First"}}}},
        {"Windows line ends", "# A\r\n- one\r\n- two\r\n## B\r\n", {{0, "A", {"one", "two"}}, {1, "B", {}}}},
        {"lone carriage returns", "# A\r- one\r## B", {{0, "A", {"one"}}, {1, "B", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TarvikSlideParser::slides(c.text), c.slides);
    }
}

TEST(SlideParser, CleansHeadingsOfTheirSlideNumber)
{
    // A title is shortened when it begins with "Slide", even as part of "Slideshow", and has a
    // separator. An em dash wins over an earlier colon, so "Slide 2: Plan" followed by a dash and
    // "Costs" leaves "Costs". "Slide 1" has no separator and stays, and "Roadmap" keeps its dash
    // because it does not begin with that word.
    const struct {
        const char* line;
        const char* title;
    } cases[] = {
        {"## Slide 3 \xE2\x80\x94 The market", "The market"},
        {"### Slides: Agenda", "Agenda"},
        {"## Slideshow - Intro", "Intro"},
        {"## Slide 2: Plan \xE2\x80\x94 Costs", "Costs"},
        {"## Slide 2 \xE2\x80\x93 Plan", "Plan"},
        {"## Roadmap \xE2\x80\x94 Q3", "Roadmap \xE2\x80\x94 Q3"},
        {"## Slide 1", "Slide 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikSlideParser::cleanHeading(c.line), c.title) << c.line;
    // A heading with a single hash keeps its slide number, unlike the "##" heading in the worked
    // deck.
    EXPECT_EQ(TarvikSlideParser::slides("# Slide 1 \xE2\x80\x94 Intro").front().title, "Slide 1 \xE2\x80\x94 Intro");
}

TEST(DeckTheme, PicksTheAccentFromTheSeed)
{
    // Exact accents are listed so that a change in how a seed picks its colour shows up here, as
    // it would recolour existing decks.
    const struct {
        const char* seed;
        const char* accent;
    } cases[] = {{"", "7C5CE0"}, {"deck", "2AA3A3"}, {"diagram", "4F5BD5"}, {"Q3 Review", "D9483B"}};
    for (const auto& c : cases) {
        const TarvikTheme theme = TarvikDeckTheme::theme(c.seed);
        EXPECT_EQ(theme.accent, c.accent) << c.seed;
        // The theme sets the accent and the typeface and leaves these four unset.
        EXPECT_FALSE(theme.surface || theme.ink || theme.background || theme.corner);
        EXPECT_EQ(theme.typeface, TarvikTheme::Typeface::rounded);
    }
    // An empty seed takes the first slide's title, or "deck" without slides.
    EXPECT_EQ(TarvikSlidesView::seedFor({{0, "Roadmap", {}}}, ""), "Roadmap");
    EXPECT_EQ(TarvikSlidesView::seedFor({}, ""), "deck");
    EXPECT_EQ(TarvikSlidesView::seedFor({{0, "Roadmap", {}}}, "Q3 Review"), "Q3 Review");
}

TEST(MarkdownText, ReadsEachLineKind)
{
    // The order of the checks shows in the odd rows: three asterisks at the start make a rule even
    // with text behind them, while "- - -" is a bullet because its second character is a space.
    // Headings need no space and may go past six hashes. A numbered line needs a whole number with
    // at most one sign, then a dot and a space, so "1." and "3.14 is pi" are body text. A number
    // too large to hold also falls back to body text instead of wrapping.
    const struct {
        const char* line;
        Line expected;
    } cases[] = {
        {"## Plan", Line::heading("Plan", 2)},
        {"#Tag", Line::heading("Tag", 1)},
        {"####### Deep", Line::heading("Deep", 7)},
        {"---", Line::rule()},
        {"***Important***", Line::rule()},
        {"- - -", Line::bullet("- -")},
        {"\xE2\x80\xA2 Item", Line::bullet("Item")},
        {"12. Ship it", Line::numbered("Ship it", 12)},
        {"1.  Two spaces", Line::numbered(" Two spaces", 1)},
        {"-3. Minus", Line::numbered("Minus", -3)},
        {"+4. Plus", Line::numbered("Plus", 4)},
        {"1.", Line::body("1.")},
        {"3.14 is pi", Line::body("3.14 is pi")},
        {"Version 2. Notes", Line::body("Version 2. Notes")},
        {"99999999999999999999. Too big", Line::body("99999999999999999999. Too big")},
        {"+-1. Two signs", Line::body("+-1. Two signs")},
        {"--1. Two minus signs", Line::body("--1. Two minus signs")},
        {"**Bold** start", Line::body("**Bold** start")},
        {"```code", Line::body("```code")},
        {"  \t  padded\t", Line::body("padded")},
    };
    for (const auto& c : cases) {
        const auto lines = TarvikMarkdownText::parse(c.line);
        // Must stop the test on failure, since the next check reads the first element.
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0], c.expected) << c.line;
    }
}

TEST(MarkdownText, SkipsBlankLinesAndStopsAtTheLimit)
{
    const std::string text = "a\r\n\r\n  \t\r\nb\rc\nd\ne";
    EXPECT_EQ(TarvikMarkdownText::parse(text),
              (std::vector<Line>{Line::body("a"), Line::body("b"), Line::body("c"), Line::body("d"), Line::body("e")}));
    // The limit counts the lines that are kept: the blank ones between "a" and "b" do not use it
    // up.
    EXPECT_EQ(TarvikMarkdownText::parse(text, 2), (std::vector<Line>{Line::body("a"), Line::body("b")}));
    EXPECT_TRUE(TarvikMarkdownText::parse(text, 0).empty());
}

TEST(MarkdownText, InlineMarkupKeepsOnlyWebLinks)
{
    const auto runs = TarvikMarkdownText::inlineText("**Bold** [site](https://x.test) [bad](javascript:run)").runs();
    std::vector<std::string> links;
    bool bold = false;
    for (const auto& run : runs) {
        // Looks for the run by its text without the asterisks, so the marks must be gone and a
        // weight set.
        bold = bold || (run.text == "Bold" && run.weight);
        if (run.link)
            links.push_back(*run.link);
    }
    EXPECT_TRUE(bold);
    EXPECT_EQ(links, std::vector<std::string>{"https://x.test"});
    // A refused link loses its target but keeps its label as plain text.
    EXPECT_EQ(TarvikMarkdownText::inlineText("[bad](javascript:run)").plainText(), "bad");
}
