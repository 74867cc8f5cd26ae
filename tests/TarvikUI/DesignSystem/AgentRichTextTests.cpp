/*
 * Checks how agent text with [[name]] marks is split into markdown and outline segments, how those
 * are turned into plain text, and how the rendered view is selected and copied. The splitting
 * comes first: plain text and the selectable pieces on screen both follow the segment borders.
 */
#include "TarvikServices/Records/AgentText.hpp"
#include "TarvikUI/DesignSystem/AgentRichText.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using Segment = TarvikAgentText::Segment;
using Segments = std::vector<Segment>;

Segment md(std::string text)
{
    return Segment::markdown(std::move(text));
}
Segment outline(std::string text)
{
    return Segment::outline(std::move(text));
}

TEST(AgentRichText, SplitsOutlinesFromMarkdown)
{
    struct Case {
        std::string text;
        Segments expected;
    };
    // An outline runs from the first "[[" to the next "]]", so an inner "[[" is plain content:
    // "[[a [[b]] c]]" gives the outline "a [[b" and the markdown " c]]". Empty outlines vanish but
    // still part the text around them, while a single blank is content. An unclosed "[[x" stays
    // markdown, in two pieces.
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
        EXPECT_EQ(TarvikAgentText::segments(c.text), c.expected);
    }
}

TEST(AgentRichText, OutlineSpansAndPlainText)
{
    EXPECT_EQ(TarvikAgentText::outlineSpans("Use [[Settings]] then [[Home]]"),
              (std::vector<std::string>{"Settings", "Home"}));
    EXPECT_EQ(TarvikAgentText::plain("Use [[Settings]] now"), "Use Settings now");
    // Markdown is resolved within one segment. In the next case the outline separates the two
    // pairs of stars, so neither half is a complete bold mark and the stars remain.
    EXPECT_EQ(TarvikAgentText::plain("**Hi** [[Home]]"), "Hi Home");
    EXPECT_EQ(TarvikAgentText::plain("**a [[b]] c**"), "**a b c**");
    EXPECT_EQ(TarvikAgentText::plain(""), "");
}

TEST(AgentRichText, TextCanBeSelectedAndCopied)
{
    using namespace tarvik::views;
    TestHost host(TarvikAgentRichText{"Use **bold** words [[Home]]"}, {400, 100});
    // The segment is found by its displayed text: the stars are gone and the blank before the
    // outline belongs to it.
    Rect words = host.find(text("Use bold words ")).frame();
    // Dragged past its end, the selection takes the whole markdown segment and only that.
    host.drag({words.x, words.midY()}, {words.maxX() + 30, words.midY()});
    host.press("c", {.command = true});
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Use bold words ");
}

} // namespace
