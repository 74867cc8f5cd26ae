/*
 * Checks how source text is cut into coloured runs and into lines, and how the code view and the
 * source tree show the result. The first tests call the static cutting and measuring functions
 * directly, with inputs placed right at their limits. The later ones lay the views out in a
 * TestHost, tap the wrap button, folders and files, and read back labels, frames and the file
 * passed to the callback. The remaining tests render sample content in both colour schemes.
 */
#include "TarvikUI/Tools/CodeView.hpp"
#include "TarvikUI/Tools/SourceTreeView.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"
#include "tests/TarvikViews/PixelTesting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace code_viewer_tests {

using namespace tarvik::views;
using Language = TarvikSourceLanguage::Case;

// "k:" keyword, "s:" string, "c:" comment, plain without a mark; runs between brackets.
std::string shown(const std::vector<TarvikCodeLine::Run>& runs)
{
    // Writing the runs as one string lets a case state boundaries and kinds together. For example,
    // [k:let][ x] means a keyword run followed by a plain run that begins with the space.
    std::string out;
    for (const auto& run : runs) {
        const char* mark = run.kind == TarvikCodeLine::Kind::keyword   ? "k:"
                           : run.kind == TarvikCodeLine::Kind::string  ? "s:"
                           : run.kind == TarvikCodeLine::Kind::comment ? "c:"
                                                                       : "";
        out += "[" + std::string(mark) + std::string(run.text) + "]";
    }
    return out;
}

TEST(CodeLine, CutsALineIntoKeywordsLiteralsAndAComment)
{
    // An escaped quote does not end a string, an escaped backslash before a quote does not stop it
    // from ending, and an unclosed string runs to the end of the line. Digits do not belong to a
    // word, so "in2" and "a1if" contain keywords, while accented letters do, so "éif" contains
    // none. Case counts: View is a keyword and view is not. What starts a comment depends on the
    // language: # does in YAML, // does in the CSS case, and neither does in Markdown or HTML.
    const struct {
        Language language;
        const char* line;
        const char* runs;
    } cases[] = {
        {Language::swift, "", ""},
        {Language::swift, R"(let s = "a//b" // hi)", R"([k:let][ s = ][s:"a//b"][ ][c:// hi])"},
        {Language::swift, R"(x = "a\"b" + "c\\" + "d)", R"([x = ][s:"a\"b"][ + ][s:"c\\"][ + ][s:"d])"},
        {Language::swift, R"("a""b"\)", R"([s:"a"][s:"b"][\])"},
        {Language::swift, "in2 a1if Import View view", "[k:in][2 a1][k:if][ Import ][k:View][ view]"},
        {Language::swift, "let café = \"ü\" // é", "[k:let][ café = ][s:\"ü\"][ ][c:// é]"},
        {Language::swift, "éif if\u00e9 if", "[éif if\u00e9 ][k:if]"},
        {Language::kotlin, "val x = null", "[k:val][ x = ][k:null]"},
        {Language::typescript, "export const f = () => this", "[k:export][ ][k:const][ f = () => ][k:this]"},
        {Language::yaml, R"(color: #fff # "note")", R"([color: ][c:#fff # "note"])"},
        {Language::yaml, R"(a: "x#y" # c)", R"([a: ][s:"x#y"][ ][c:# c])"},
        {Language::css, "a { /* b */ } // c", "[a { /* b */ } ][c:// c]"},
        {Language::json, R"({"k": true, "n": null})", R"([{][s:"k"][: true, ][s:"n"][: null}])"},
        {Language::markdown, R"(// "q" if)", R"([// ][s:"q"][ if])"},
        {Language::html, "<a href=\"x\"># if</a>", "[<a href=][s:\"x\"][># if</a>]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto runs = TarvikCodeLine::runs(c.line, c.language);
        EXPECT_EQ(shown(runs), c.runs);
        // The runs must join up to the exact line, so no character is lost, repeated or moved,
        // whatever kind it was given.
        std::string joined;
        for (const auto& run : runs)
            joined += run.text;
        EXPECT_EQ(joined, c.line);
    }
}

TEST(CodeView, CutsLinesAtEveryLineEndWithinItsBounds)
{
    using Views = std::vector<std::string_view>;
    // Empty contents still make one empty line, and a line end at the very end adds an empty last
    // line. A carriage return with a line feed counts as one line end, and a lone carriage return
    // counts too.
    const struct {
        const char* contents;
        Views lines;
    } cases[] = {
        {"", {""}},
        {"a\n", {"a", ""}},
        {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
    };
    for (const auto& c : cases) {
        const auto cut = TarvikCodeView::lines(c.contents);
        // The text is printed with its line ends escaped, so a failure shows which case it was.
        // Outside namespace tarvik, testing means GoogleTest's namespace, so the project's own
        // helpers are written tarvik::testing.
        EXPECT_EQ(cut.lines, c.lines) << testing::PrintToString(std::string(c.contents));
        EXPECT_FALSE(cut.truncated);
    }

    // One line fewer than the limit, each with its line end, plus "last" without one gives exactly
    // the limit. One more line must set the flag while the count stays at the limit.
    std::string many;
    for (std::size_t i = 0; i < TarvikCodeView::maximumLines - 1; ++i)
        many += "x\n";
    many += "last";
    EXPECT_FALSE(TarvikCodeView::lines(many).truncated) << "exactly 50,000 lines";
    EXPECT_EQ(TarvikCodeView::lines(many).lines.back(), "last");
    // The text is a temporary and the lines are string views, so only the flag and the count are
    // read from this result.
    const auto over = TarvikCodeView::lines(many + "\none more");
    EXPECT_TRUE(over.truncated);
    EXPECT_EQ(over.lines.size(), TarvikCodeView::maximumLines);

    // A row of 1,023 letters takes 1,024 bytes with its line feed, so the byte limit divided by
    // 1,024 is the number of whole rows expected.
    const std::string row(1023, 'y');
    std::string big;
    while (big.size() <= TarvikCodeView::maximumBytes)
        big += row + "\n";
    const auto cutBig = TarvikCodeView::lines(big);
    EXPECT_TRUE(cutBig.truncated);
    EXPECT_EQ(cutBig.lines.back(), row) << "no line is shown in part";
    EXPECT_EQ(cutBig.lines.size(), TarvikCodeView::maximumBytes / 1024);

    // With no line end to fall back to, the single line is cut at the byte limit instead of being
    // dropped. Each é takes two bytes, so a cut at an odd byte would split a character.
    std::string oneLine;
    while (oneLine.size() <= TarvikCodeView::maximumBytes)
        oneLine += "é";
    const auto cutLine = TarvikCodeView::lines(oneLine);
    ASSERT_EQ(cutLine.lines.size(), 1u);
    EXPECT_TRUE(cutLine.truncated);
    EXPECT_EQ(cutLine.lines.front().size(), TarvikCodeView::maximumBytes) << "cut between characters";
}

TEST(CodeView, NumberColumnAndWrappingFollowTheFile)
{
    // The widths grow by 9 points for each digit beyond the second, and one digit gets the room of
    // two. They fit 14 + 9 × digits: 32 for two, 41 for three and 50 for four.
    const std::pair<std::size_t, double> widths[] = {{1, 32}, {99, 32}, {100, 41}, {999, 41}, {1000, 50}, {9999, 50}};
    for (const auto& [count, width] : widths)
        EXPECT_EQ(TarvikCodeView::numberWidth(count), width) << count;

    // The limit counts characters and includes 200 itself: 200 letters are not long and 201 are.
    // The accented line would fail if bytes were counted.
    const std::string exactly(200, 'a');
    const std::string longer(201, 'a');
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "é";
    EXPECT_FALSE(TarvikCodeView::hasLongLine({"short", exactly}));
    EXPECT_FALSE(TarvikCodeView::hasLongLine({accented})) << "200 characters in 400 bytes";
    EXPECT_TRUE(TarvikCodeView::hasLongLine({"short", longer}));
}

TEST(CodeView, ShowsNumberedRowsAndTogglesWrapping)
{
    TestHost empty(View(TarvikCodeView(TarvikSourceFile("Sources/Empty.swift", ""))), {390, 500});
    EXPECT_TRUE(empty.contains(text("1")));
    EXPECT_FALSE(empty.contains(text("2")));
    EXPECT_TRUE(empty.contains(text(TarvikL10n::s("code.lines", {1LL}))));

    TestHost ending(View(TarvikCodeView(TarvikSourceFile("a.txt", "one\n"))), {390, 500});
    EXPECT_TRUE(ending.contains(text("2"))) << "the empty last line is numbered";

    // The line has 16 characters before the x's and a quote after them, 237 in all, so it passes
    // the 200 that make a file start wrapped.
    const std::string longLine = "let greeting = \"" + std::string(220, 'x') + "\"";
    TestHost host(View(TarvikCodeView(TarvikSourceFile("Sources/Long.swift", "import SwiftUI\n" + longLine))),
                  {390, 500});
    host.advance(0.1);
    // The button's label names the change a tap would make, not the current state: it reads "off"
    // while lines are wrapped and "on" while they are not.
    EXPECT_EQ(host.find(id("code.wrap")).accessibility().label, TarvikL10n::s("code.wrap.off"))
        << "a line over 200 characters starts wrapped";
    EXPECT_LE(host.find(textContaining("greeting")).frame().maxX(), 390);
    host.find(id("code.wrap")).tap();
    host.advance(0.1);
    EXPECT_EQ(host.find(id("code.wrap")).accessibility().label, TarvikL10n::s("code.wrap.on"));
    EXPECT_GT(host.find(textContaining("greeting")).frame().width, 390) << "unwrapped, the line stays one line";
}

TEST(CodeView, BuildsOnlyTheRowsInViewAndEndsATruncatedFileWithANote)
{
    std::string contents;
    for (int i = 1; i <= 60'000; ++i)
        contents += "line " + std::to_string(i) + "\n";
    TestHost host(View(TarvikCodeView(TarvikSourceFile("Big.swift", contents))), {390, 500});
    EXPECT_TRUE(host.contains(text("line 1")));
    EXPECT_FALSE(host.contains(text("line 5000")));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("code.lines", {50'000LL}))));
}

TEST(CodeView, RendersForALookInLightAndDark)
{
    const std::string source =
        "import SwiftUI\n\n// The habit list, newest first.\nstruct HabitsView: View {\n"
        "    @State private var habits: [Habit] = []\n    let title = \"Habits \\\"today\\\"\"\n\n"
        "    var body: some View {\n        List(habits) { habit in\n"
        "            Text(habit.name) // the name only\n        }\n"
        "        .navigationTitle(title)\n    }\n}\n";
    // Adding this one line is enough to make the whole file start wrapped, which is why the
    // expected button label below depends on the same flag.
    const std::string longLine = "    let note = \"" + std::string(230, 'w') + "\"\n";
    for (const bool wrapped : {false, true})
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TestHost host(View(TarvikCodeView(TarvikSourceFile("Sources/App/Views/HabitsView.swift",
                                                               source + (wrapped ? longLine : "")))),
                          {390, 420}, EnvironmentValues().with<ColorSchemeKey>(scheme));
            host.advance(0.1);
            EXPECT_TRUE(host.contains(textContaining("struct HabitsView")));
            EXPECT_EQ(host.find(id("code.wrap")).accessibility().label,
                      TarvikL10n::s(wrapped ? "code.wrap.off" : "code.wrap.on"));
            tarvik::testing::writeRender(host, std::string("code-view-") + (wrapped ? "wrapped-" : "") +
                                                   (scheme == ColorScheme::dark ? "dark" : "light"));
        }
}

// Tests rely on the order and contents here: index 2 is Row.swift, Habit.swift is the only empty
// file, and three files end in a line feed. App and Model share the parent Sources, so one can be
// closed while the other stays open.
std::vector<TarvikSourceFile> projectFiles()
{
    return {TarvikSourceFile("Sources/App/App.swift", "import SwiftUI\n"),
            TarvikSourceFile("Sources/App/Views/Home.swift", "struct Home {}\n"),
            TarvikSourceFile("Sources/App/Views/Row.swift", "struct Row {}"),
            TarvikSourceFile("Sources/Model/Habit.swift", ""),
            TarvikSourceFile("build.gradle.kts", "plugins {}\n"),
            TarvikSourceFile("LICENSE", "MIT")};
}

TEST(SourceTreeView, FoldersOpenAndCloseAndAFileIsHandedOverWhole)
{
    std::vector<TarvikSourceFile> chosen;
    TestHost host(
        View(TarvikSourceTreeView(projectFiles(), [&](const TarvikSourceFile& file) { chosen.push_back(file); })),
        {390, 700});
    // Measures where a name's text begins, so the differences below compare nesting depth alone:
    // Sources, App, Views and Home.swift lie one level apart in turn.
    const auto leading = [&](const char* name) { return host.find(text(name)).frame().x; };
    EXPECT_EQ(leading("App") - leading("Sources"), 14) << "each level 14 points further in";
    EXPECT_EQ(leading("Views") - leading("App"), 14);
    EXPECT_EQ(leading("Home.swift") - leading("App.swift"), 14);

    // Closing App must hide what lies at any depth below it, yet leave Habit.swift, which sits
    // under Model. After reopening, Home.swift is back without a tap on Views.
    host.find(label("App")).tap();
    host.advance(1);
    EXPECT_FALSE(host.contains(label("Views")));
    EXPECT_FALSE(host.contains(label("Home.swift")));
    EXPECT_TRUE(host.contains(label("Habit.swift")));
    host.find(label("App")).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(label("Home.swift"))) << "the inner folder kept its open state";

    host.find(label("Row.swift")).tap();
    ASSERT_EQ(chosen.size(), 1u);
    // The whole file object is compared with a freshly built equal one, so the callback must
    // receive the contents as well as the name.
    EXPECT_EQ(chosen.front(), projectFiles()[2]);
    // The label holds only the file's name, while the full path is in the value, which can tell
    // apart files of the same name in different folders.
    EXPECT_EQ(host.find(label("Row.swift")).accessibility().value, "Sources/App/Views/Row.swift");

    // The tree counts an empty file as 0 lines, although the code view gives the same contents one
    // numbered row. A final line feed adds a line in both.
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("code.lines.short", {0LL})))) << "empty contents count 0";
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("code.lines.short", {2LL})))) << "a last line feed counts";

    // An empty tree shows no count, which ties the 0 found above to the row of the empty file.
    TestHost none(View(TarvikSourceTreeView({}, [](const TarvikSourceFile&) {})), {390, 200});
    EXPECT_FALSE(none.contains(text(TarvikL10n::s("code.lines.short", {0LL}))));
}

TEST(SourceTreeView, RendersForALookInLightAndDark)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The background is resolved by hand for the same scheme as the environment, and the frame
        // fills the height, so the render has no bare area below the last row.
        TestHost host(View(TarvikSourceTreeView(projectFiles(), [](const TarvikSourceFile&) {}))
                          .frame({.maxHeight = infinity, .alignment = Alignment::top})
                          .background(View(TarvikTokens::Colors::canvas().resolved(scheme))),
                      {390, 420}, EnvironmentValues().with<ColorSchemeKey>(scheme));
        EXPECT_TRUE(host.contains(label("Home.swift")));
        tarvik::testing::writeRender(host,
                                     std::string("source-tree-") + (scheme == ColorScheme::dark ? "dark" : "light"));
    }
}

} // namespace code_viewer_tests
