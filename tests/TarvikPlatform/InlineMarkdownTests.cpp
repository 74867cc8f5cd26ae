#include "TarvikPlatform/InlineMarkdown.hpp"

#include <gtest/gtest.h>

namespace {

using MarkdownRun = tarvik::InlineMarkdown::Run;

TEST(InlineMarkdown, StylesRunsAndKeepsWhitespace)
{
    auto run = [](std::string_view text, bool bold = false, bool italic = false, bool code = false, bool strike = false,
                  std::string_view link = {}) { return MarkdownRun{text, bold, italic, code, strike, link}; };
    struct Case {
        std::string text;
        std::vector<MarkdownRun> expected;
    };
    const Case cases[] = {
        {"", {}},
        {"plain  text\n# not a heading", {run("plain  text\n# not a heading")}},
        {"**bold** and *it*", {run("bold", true), run(" and "), run("it", false, true)}},
        {"__b__ _i_", {run("b", true), run(" "), run("i", false, true)}},
        {"***both***", {run("both", true, true)}},
        {"~~gone~~", {run("gone", false, false, false, true)}},
        {"`a *b*`", {run("a *b*", false, false, true)}},
        {"[site](https://x.test) ok", {run("site", false, false, false, false, "https://x.test"), run(" ok")}},
        {"<https://x.test>", {run("https://x.test", false, false, false, false, "https://x.test")}},
        {"\\*not\\*", {run("*not*")}},
        {"snake_case_name", {run("snake_case_name")}},
        {"2 * 3 * 4", {run("2 * 3 * 4")}},
        {"**open", {run("**open")}},
        {"[no link]", {run("[no link]")}},
        {"`` a`b ``", {run("a`b", false, false, true)}},
        // Pairs inside pairs, a run that opens two, leftovers and crossings kept as written
        {"*a **b** c*", {run("a ", false, true), run("b", true, true), run(" c", false, true)}},
        {"***a** b*", {run("a", true, true), run(" b", false, true)}},
        {"**a*", {run("*"), run("a", false, true)}},
        {"__a *b_ c*", {run("_"), run("a *b", false, true), run(" c*")}},
        {"~a~~ ~~b~~", {run("~a~~ "), run("b", false, false, false, true)}},
        {"\\*a* *b\\*", {run("*a* *b*")}},
        // A link's label keeps its own styles and takes those around it
        {"**[x *y*](u)** z",
         {run("x ", true, false, false, false, "u"), run("y", true, true, false, false, "u"), run(" z")}},
        {"*a <https://x.test> b*",
         {run("a ", false, true), run("https://x.test", false, true, false, false, "https://x.test"),
          run(" b", false, true)}},
        // Runs of one link share it; a link met again after another is its own
        {"[a](x)[*b*](x) [c](y)[d](x)",
         {run("a", false, false, false, false, "x"), run("b", false, true, false, false, "x"), run(" "),
          run("c", false, false, false, false, "y"), run("d", false, false, false, false, "x")}},
        // A destination may end in spaces, but holds no white space before its last character
        {"[a](u  ) b", {run("a", false, false, false, false, "u"), run(" b")}},
        {"[a](u v)", {run("[a](u v)")}},
        {"[a](u\tv)", {run("[a](u\tv)")}},
        {"[a](u ``)", {run("[a](u ``)")}},
        {"[a]( ) b", {run("a b")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto runs = tarvik::InlineMarkdown::parse(c.text);
        EXPECT_EQ(runs.list(), c.expected);
        EXPECT_EQ(runs.size(), c.expected.size());
    }
}

// Runs and destinations longer than a byte can count are held whole, and after them the next
// runs start where they should.
TEST(InlineMarkdown, KeepsLongRunsAndDestinationsWhole)
{
    const std::string words(300, 'w');
    const std::string address = "https://x.test/" + std::string(70'000, 'p');
    const std::string text = words + " **bold** [site](" + address + ") " + words;
    const std::string before = words + " ", after = " " + words;
    const std::vector<MarkdownRun> expected{
        {before, false, false, false, false, {}}, {"bold", true, false, false, false, {}},
        {" ", false, false, false, false, {}},    {"site", false, false, false, false, address},
        {after, false, false, false, false, {}},
    };
    const auto runs = tarvik::InlineMarkdown::parse(text);
    EXPECT_EQ(runs.list(), expected);
    EXPECT_EQ(runs.plainText(), words + " bold site " + words);
    const auto plain = tarvik::InlineMarkdown::parse(words);
    EXPECT_EQ(plain.list(), (std::vector<MarkdownRun>{{words, false, false, false, false, {}}}));
}

// Links inside link labels are read a few levels deep; deeper ones stay text, so that hostile
// nesting neither runs out of stack nor takes time that grows with its depth.
TEST(InlineMarkdown, ReadsDeeplyNestedLinksAsText)
{
    const std::size_t levels = 100'000;
    std::string text = std::string(levels, '[') + "a";
    for (std::size_t i = 0; i < levels; ++i)
        text += "](x)";
    const auto read = tarvik::InlineMarkdown::parse(text);
    const auto runs = read.list();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].link, "x");
    std::string inner = std::string(levels - 8, '[') + "a";
    for (std::size_t i = 0; i < levels - 8; ++i)
        inner += "](x)";
    EXPECT_EQ(runs[0].text, inner);
}

// A destination takes the parentheses that pair up inside it, as an address often holds them; an
// unpaired ")" ends it, and an unpaired "(" leaves no link.
TEST(InlineMarkdown, LinkDestinationsKeepPairedParentheses)
{
    const struct {
        const char* text;
        const char* shown;
        const char* link; // of the run that shows the label; "" when there is no link
    } cases[] = {
        {"[w](https://en.wikipedia.org/wiki/A_(b)) c", "w c", "https://en.wikipedia.org/wiki/A_(b)"},
        {"[x](javascript:alert(1))", "x", "javascript:alert(1)"},
        {"[n](a(b(c))d)", "n", "a(b(c))d"},
        {"[e](a\\)b) c", "e c", "a\\)b"},
        {"[u](a)b)", "ub)", "a"},
        {"[o](a(b", "[o](a(b", ""},
        {"[s](a(b c))", "[s](a(b c))", ""},
        {"[t](a(b)  ) z", "t z", "a(b)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto runs = tarvik::InlineMarkdown::parse(c.text);
        EXPECT_EQ(runs.plainText(), c.shown);
        ASSERT_FALSE(runs.list().empty());
        EXPECT_EQ(runs.list().front().link, c.link);
    }
    // Nesting past the bound is read as text, however many "[a](" a hostile text holds.
    std::string deep;
    for (int i = 0; i < 100'000; ++i)
        deep += "[a](";
    EXPECT_EQ(tarvik::InlineMarkdown::parse(deep).plainText(), deep);
}

} // namespace
