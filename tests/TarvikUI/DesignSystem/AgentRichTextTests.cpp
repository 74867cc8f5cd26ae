#include "TarvikUI/DesignSystem/AgentRichText.hpp"

#include <gtest/gtest.h>

namespace {

using Segment = TarvikAgentRichText::Segment;
using MarkdownRun = tarvik::InlineMarkdown::Run;
using Segments = std::vector<Segment>;

Segment md(std::string text) { return Segment::markdown(std::move(text)); }
Segment outline(std::string text) { return Segment::outline(std::move(text)); }

TEST(AgentRichText, SplitsOutlinesFromMarkdown) {
    struct Case {
        std::string text;
        Segments expected;
    };
    const Case cases[] = {
        {"", {}},
        {"Use [[Settings]] now", {md("Use "), outline("Settings"), md(" now")}},
        {"[[]]", {}},
        {"a[[]]b", {md("a"), md("b")}},
        {"[[ ]]", {outline(" ")}},
        {"[[x", {md("["), md("[x")}},
        {"[[a [[b]] c]]", {outline("a [[b"), md(" c]]")}},
        {"[[a]]]", {outline("a"), md("]")}},
        {"a]]b", {md("a]]b")}},
        {"[[two\nlines]] end\n", {outline("two\nlines"), md(" end\n")}},
        {"[\xCC\x81[x]]", {md("[\xCC\x81[x]]")}}, // "[" with a combining accent is no bracket
        {"**a [[b]] c**", {md("**a "), outline("b"), md(" c**")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TarvikAgentRichText::segments(c.text), c.expected);
    }
}

TEST(AgentRichText, OutlineSpansAndPlainText) {
    EXPECT_EQ(TarvikAgentRichText::outlineSpans("Use [[Settings]] then [[Home]]"),
              (std::vector<std::string>{"Settings", "Home"}));
    EXPECT_EQ(TarvikAgentRichText::plain("Use [[Settings]] now"), "Use Settings now");
    EXPECT_EQ(TarvikAgentRichText::plain("**Hi** [[Home]]"), "Hi Home");
    EXPECT_EQ(TarvikAgentRichText::plain("**a [[b]] c**"), "**a b c**");
    EXPECT_EQ(TarvikAgentRichText::plain(""), "");
}

TEST(InlineMarkdown, StylesRunsAndKeepsWhitespace) {
    auto run = [](std::string text, bool bold = false, bool italic = false, bool code = false, bool strike = false,
                  std::string link = {}) {
        MarkdownRun r;
        r.text = std::move(text);
        r.bold = bold;
        r.italic = italic;
        r.code = code;
        r.strikethrough = strike;
        r.link = std::move(link);
        return r;
    };
    struct Case {
        std::string text;
        std::vector<MarkdownRun> expected;
    };
    const Case cases[] = {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tarvik::InlineMarkdown::parse(c.text), c.expected);
    }
}

} // namespace
