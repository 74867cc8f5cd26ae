/*
 * Checks how reply text is read into styled runs and blocks by comparing the result with literal
 * strings. The first tests hand one short text at a time to inlineText and look at its plain text
 * or its runs. The last one builds a long reply from repeated sections, splits it with blocks and
 * turns each block into a line with blockShown, which passes most texts on to inlineText and
 * runsShown. The tests share no state of their own, so their order does not matter.
 */
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(OrbMarkdownInline, SetsInlineFormulasBeforeReadingMarkdown)
{
    // In the case that starts with "$\$$", signs pair from the left, even after a backslash: the
    // first two enclose the backslash, the next two enclose " then ", which loses its spaces, and
    // "y$" is left over, giving "\theny$". A text with a price can stay entirely as written, as
    // "It costs $5, or $x$" does, formula included.
    const std::pair<const char*, const char*> cases[] = {
        {
            "Area is $\\pi r^2$.",
            "Area is πr².",
        },
        {"It costs $5 and $10.", "It costs $5 and $10."},
        {"It costs $5, or $x$", "It costs $5, or $x$"},
        {"The pair $$ here", "The pair  here"},
        {"a $$x^2$$ b", "a x^2 b"},
        {"A \\( x^2 without end", "A ( x^2 without end"}, // markdown reads the kept "\\(" as an escaped "("
        {"Inline \\[ \\frac{1}{2} \\] here", "Inline 1/2 here"},
        {"Mixed \\(a\\) and \\[b\\] and $c$", "Mixed a and b and c"},
        {"\\) first \\(x=1\\)", ") first x = 1"},
        {"$\\$$ then $y$", "\\theny$"},
        {"Lines\nstay\n# as\n- written", "Lines\nstay\n# as\n- written"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(TarvikOrbMarkdown::inlineText(input).plainText(), expected) << input;
}

TEST(OrbMarkdownInline, DollarsInsideCodeSpansStayCode)
{
    // If the signs in the two code spans paired with each other, everything from HOME to the
    // second span would be set as one formula and both spans would be lost.
    const auto text = TarvikOrbMarkdown::inlineText("Run `echo $HOME` and `cd $DIR`, then $x^2$.");
    EXPECT_EQ(text.plainText(), "Run echo $HOME and cd $DIR, then x².");
    // Run 0 is the plain "Run ", so the code is run 1. The assertion stops the test before it
    // indexes past the end.
    ASSERT_GE(text.runs().size(), 2u);
    EXPECT_TRUE(text.runs()[1].code);
    EXPECT_EQ(text.runs()[1].text, "echo $HOME");
    // A sign outside a code span still pairs across it.
    EXPECT_EQ(TarvikOrbMarkdown::inlineText("$a `b` c$").plainText(), "abc");
}

TEST(OrbMarkdownInline, StylesRunsAndOpensOnlyWebAndMailLinks)
{
    const auto styled = TarvikOrbMarkdown::inlineText("**bold** *it* `code`");
    // The spaces between the styled words are runs of their own, so bold, italic and code sit at
    // 0, 2 and 4.
    ASSERT_EQ(styled.runs().size(), 5u);
    EXPECT_TRUE(styled.runs()[0].weight.has_value());
    EXPECT_TRUE(styled.runs()[2].italic);
    EXPECT_TRUE(styled.runs()[4].code);

    // The case of the scheme does not matter, as the HTTPS entry shows. An address that may not
    // open still leaves its words in the text, just without a link.
    const std::pair<const char*, bool> links[] = {
        {"http://example.com", true},  {"HTTPS://example.com/a", true},       {"mailto:a@example.com", true},
        {"file:///etc/passwd", false}, {"viruviredaro://agent/share", false}, {"javascript:alert", false},
        {"relative/path", false},
    };
    for (const auto& [address, opens] : links) {
        const auto text = TarvikOrbMarkdown::inlineText(std::string("[here](") + address + ")");
        ASSERT_EQ(text.runs().size(), 1u) << address;
        EXPECT_EQ(text.runs()[0].text, "here");
        EXPECT_EQ(text.runs()[0].link.has_value(), opens) << address;
    }
}

namespace {

// A text's runs as one line: each run between bars, its looks and link before a colon.
std::string runsShown(const tarvik::views::Text& text)
{
    std::string shown;
    for (const auto& run : text.runs()) {
        // The letters are added in a fixed order, so a run that is bold and italic shows as "bi"
        // and has one possible spelling in an expected line.
        std::string looks;
        looks += run.weight ? "b" : "";
        looks += run.italic ? "i" : "";
        looks += run.code ? "c" : "";
        looks += run.strikethrough ? "s" : "";
        looks += run.link ? "@" + *run.link : "";
        shown += "|" + (looks.empty() ? run.text : looks + ":" + run.text);
    }
    return shown;
}

// A block as one line: its kind, then each text in it as read inline (code and formulas as written).
std::string blockShown(const TarvikOrbMarkdown::Block& block)
{
    using Kind = TarvikOrbMarkdown::Block::Kind;
    // Blocks keep the Markdown signs in their texts, so each text is read inline here: the item
    // "first point with `code`" becomes "|first point with |c:code".
    const auto read = [](const std::string& text) { return runsShown(TarvikOrbMarkdown::inlineText(text)); };
    switch (block.kind()) {
    case Kind::code: return "code " + block.language().value_or("") + ":" + block.text();
    case Kind::math: return "math:" + block.text();
    case Kind::rule: return "rule";
    case Kind::bullet: {
        std::string shown = "bullet";
        for (const auto& item : block.items())
            shown += " " + read(item);
        return shown;
    }
    case Kind::numbered: {
        std::string shown = "numbered";
        // The number comes from the item, not from its place in the loop, so a wrongly numbered
        // list shows up in the line.
        for (const auto& item : block.numberedItems())
            shown += " " + std::to_string(item.number) + read(item.text);
        return shown;
    }
    case Kind::table: {
        std::string shown = "table";
        for (const auto& cell : block.header())
            shown += " " + read(cell);
        for (const auto& row : block.rows()) {
            shown += " /";
            for (const auto& cell : row)
                shown += " " + read(cell);
        }
        return shown;
    }
    // Headings, paragraphs and quotes arrive here and are told apart by level: "## Step 7" starts
    // with "text 2", a paragraph or a quote with "text 0".
    default: return "text " + std::to_string(block.level()) + read(block.text());
    }
}

} // namespace

// A long reply mixing every kind of block with styles, code, links and formulas in one another's
// company is read the same way in every section, however many texts were read before it.
TEST(OrbMarkdownInline, ReadsALongMixedReplyAlikeThroughout)
{
    const auto section = [](const std::string& n) {
        return "## Step " + n + "\n\nThe **result** of step " + n +
               " is $x_i^2 + \\frac{a}{b}$, so *each* term stays below `limit $5` (see [the "
               "notes](https://example.com/notes) and [a file](file:///etc/passwd)). It costs $5 and $10 as before.\n"
               "A ~~second~~ line goes on.\n\n"
               "- first point with `code`\n- second point, which runs on\n  over **two** lines\n\n"
               "1. one\n2. _two_\n\n"
               "```python\nfor i in range(" +
               n + "):\n    print(i * i)\n```\n\n| Name | Value |\n|---|---:|\n| **alpha** | " + n +
               " |\n| \\(\\alpha\\) | $2$ |\n\n$$\\sum_{i=1}^{n} i^2$$\n\n> A *quoted* remark about step " + n +
               ".\n\n---\n\n";
    };
    // One line for each block of a section, in order. A line break inside the paragraph is kept,
    // while the one inside the second bullet becomes a space. The file link turns into a plain
    // run, and "$2$" in the table stays as written.
    const auto expected = [](const std::string& n) {
        return std::vector<std::string>{
            "text 2|Step " + n,
            "text 0|The |b:result| of step " + n +
                " is xᵢ² + a/b, so |i:each| term stays below |c:limit $5| (see |@https://example.com/notes:the notes| "
                "and |a file|). It costs $5 and $10 as before.\nA |s:second| line goes on.",
            "bullet |first point with |c:code |second point, which runs on over |b:two| lines",
            "numbered 1|one 2|i:two",
            "code python:for i in range(" + n + "):\n    print(i * i)",
            "table |Name |Value / |b:alpha |" + n + " / |α |$2$",
            "math:\\sum_{i=1}^{n} i^2",
            "text 0|A |i:quoted| remark about step " + n + ".",
            "rule",
        };
    };
    constexpr int sections = 400;
    std::string reply;
    for (int n = 0; n < sections; ++n)
        reply += section(std::to_string(n));
    const auto blocks = TarvikOrbMarkdown::blocks(reply);
    // Counting the expected lines keeps the total in step with the list above: nine blocks in 400
    // sections make 3600.
    const std::size_t perSection = expected("0").size();
    ASSERT_EQ(blocks.size(), perSection * sections);
    for (int n = 0; n < sections; ++n) {
        const auto lines = expected(std::to_string(n));
        // Blocks of section n start at n times nine, so block 3 of section 2 is number 21. The
        // assertion ends the test at the first difference instead of repeating it for every later
        // section.
        for (std::size_t i = 0; i < perSection; ++i)
            ASSERT_EQ(blockShown(blocks[static_cast<std::size_t>(n) * perSection + i]), lines[i]) << "section " << n;
    }
}
