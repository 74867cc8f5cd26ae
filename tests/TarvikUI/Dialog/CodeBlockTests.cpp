/*
 * Checks how a code block splits source into toned runs, which texts it takes for numbers, and
 * that the drawn text equals the source; the error chip's action is tested at the end. The run
 * tests work on plain strings without a host, turning runs into text and tone pairs that can be
 * compared and joined again. The remaining tests draw the view and look it up or tap it.
 */
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Dialog/CodeBlock.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

using CodeBlockTone = TarvikCodeTone;

struct CodeBlockRun {
    std::string text;
    CodeBlockTone tone;
    friend bool operator==(const CodeBlockRun&, const CodeBlockRun&) = default;
};
using CodeBlockRuns = std::vector<CodeBlockRun>;

// A run yields its text only when given the source, so the same source must go to both calls; the
// text is then copied so the results stand on their own.
CodeBlockRuns codeBlockRunsOf(std::string_view source)
{
    CodeBlockRuns shown;
    for (const TarvikCodeBlock::Run& run : TarvikCodeBlock::runs(source))
        shown.push_back({std::string(run.text(source)), run.tone});
    return shown;
}

// Joining the runs must give back the source byte for byte, which catches a dropped or doubled
// space that a tone check could miss.
std::string joinedCodeRuns(const CodeBlockRuns& runs)
{
    std::string joined;
    for (const auto& run : runs)
        joined += run.text;
    return joined;
}

} // namespace

TEST(TarvikCodeBlock, ColoursEachSpaceSeparatedPieceByItsCore)
{
    const std::string decomposed = "caf"
                                   "e\xCC\x81"; // "café" with a combining accent
    // A piece keeps the space that ends it, and a second space becomes a run of its own. Only
    // spaces split: "}\nfunc" stays one piece whose core is "func". The core decides first, so
    // "return" in quotes is strong, while an opening quote before an ordinary word makes that
    // piece quiet. The piece that merely ends in a quote stays plain, and an empty source still
    // gives one empty run.
    const struct {
        std::string source;
        CodeBlockRuns runs;
    } cases[] = {
        {"func main() {",
         {{"func ", CodeBlockTone::strong}, {"main() ", CodeBlockTone::plain}, {"{", CodeBlockTone::plain}}},
        {"(if", {{"(if", CodeBlockTone::strong}}},
        {"if,", {{"if,", CodeBlockTone::strong}}},
        {"If", {{"If", CodeBlockTone::plain}}},
        {"iff", {{"iff", CodeBlockTone::plain}}},
        {"\"return\"", {{"\"return\"", CodeBlockTone::strong}}},
        {"\"a b\"", {{"\"a ", CodeBlockTone::quiet}, {"b\"", CodeBlockTone::plain}}},
        {"x = 42;", {{"x ", CodeBlockTone::plain}, {"= ", CodeBlockTone::plain}, {"42;", CodeBlockTone::quiet}}},
        {"nan inf 0x1p3",
         {{"nan ", CodeBlockTone::quiet}, {"inf ", CodeBlockTone::quiet}, {"0x1p3", CodeBlockTone::quiet}}},
        {"1e 1_000", {{"1e ", CodeBlockTone::plain}, {"1_000", CodeBlockTone::plain}}},
        {"_if_", {{"_if_", CodeBlockTone::strong}}},
        {decomposed + "!", {{decomposed + "!", CodeBlockTone::plain}}},
        {"a  b", {{"a ", CodeBlockTone::plain}, {" ", CodeBlockTone::plain}, {"b", CodeBlockTone::plain}}},
        {"    let",
         {{" ", CodeBlockTone::plain},
          {" ", CodeBlockTone::plain},
          {" ", CodeBlockTone::plain},
          {" ", CodeBlockTone::plain},
          {"let", CodeBlockTone::strong}}},
        {"}\nfunc", {{"}\nfunc", CodeBlockTone::strong}}},
        // Punctuation beyond ASCII around a word is trimmed as ASCII punctuation is.
        {"«if» —return; «42» éif",
         {{"«if» ", CodeBlockTone::strong},
          {"—return; ", CodeBlockTone::strong},
          {"«42» ", CodeBlockTone::quiet},
          {"éif", CodeBlockTone::plain}}},
        {"", {{"", CodeBlockTone::plain}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.source);
        const CodeBlockRuns runs = codeBlockRunsOf(testCase.source);
        EXPECT_EQ(runs, testCase.runs);
        EXPECT_EQ(joinedCodeRuns(runs), testCase.source);
    }
    // The accent is a mark, so it stays inside the core rather than being trimmed off.
    EXPECT_EQ(TarvikCodeBlock::core("(" + decomposed + ")"), decomposed);
}

TEST(TarvikCodeBlock, ReadsNumbersAsTheCParseDoesWhateverTheirFirstCharacter)
{
    // The whole text must be used up by the parse: leading white space is accepted, as in " 7",
    // but "1 " and "1e" leave something over. The last row gives its length explicitly because a
    // plain literal would end at the zero byte.
    const struct {
        std::string_view text;
        bool number;
    } cases[] = {
        {"42", true},    {".5", true},  {"-1", true},
        {"+1e3", true},  {" 7", true},  {"\t7", true},
        {"NaN", true},   {"INF", true}, {"Infinity", true},
        {"0X1P3", true}, {"n", false},  {"in", false},
        {"nano", false}, {"x1", false}, {"1e", false},
        {"", false},     {"1 ", false}, {std::string_view("1\0", 2), false}, // the parse stops at the zero byte
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(TarvikCodeBlock::readsAsNumber(testCase.text), testCase.number) << testCase.text;
    // Longer than any short copy: still parsed whole.
    EXPECT_TRUE(TarvikCodeBlock::readsAsNumber(std::string(100, '9')));
    // The one wrong character comes after 100 digits, so a parse of a shortened copy would wrongly
    // accept it.
    EXPECT_FALSE(TarvikCodeBlock::readsAsNumber(std::string(100, '9') + "x"));
}

TEST(TarvikCodeBlock, ShowsTheSourceUnchangedInsideItsPaddedCard)
{
    // The double space, line break and tab must survive, and finding the source as one text shows
    // that the runs are not drawn as separate texts.
    const std::string source = "guard  let x = y\n\telse { return 1 }";
    views::TestHost host(TarvikCodeBlock(source), {400, 200});
    const views::Rect shown = host.find(views::text(source)).frame();
    EXPECT_NEAR(shown.x, 16, 0.5);
}

TEST(TarvikErrorChip, OnlyATitledActionResponds)
{
    int taps = 0;
    {
        // A callback is given but no title, so there is no button; the second tap lands near the
        // trailing end, at 380 of 400 points.
        views::TestHost host(TarvikErrorChip{"Build failed", std::nullopt, [&] { ++taps; }}, {400, 80});
        host.find(views::text("Build failed")).tap();
        host.tap({380, 40});
        EXPECT_EQ(taps, 0);
        EXPECT_FALSE(host.contains(views::kind("Button")));
    }
    views::TestHost host(TarvikErrorChip{"Build failed", "Retry", [&] { ++taps; }}, {400, 80});
    host.find(views::text("Build failed")).tap();
    EXPECT_EQ(taps, 0);
    host.find(views::text("Retry")).tap();
    EXPECT_EQ(taps, 1);
}

} // namespace tarvik::testing
