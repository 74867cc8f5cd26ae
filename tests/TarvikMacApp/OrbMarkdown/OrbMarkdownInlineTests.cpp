#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(OrbMarkdownInline, SetsInlineFormulasBeforeReadingMarkdown)
{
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
    const auto text = TarvikOrbMarkdown::inlineText("Run `echo $HOME` and `cd $DIR`, then $x^2$.");
    EXPECT_EQ(text.plainText(), "Run echo $HOME and cd $DIR, then x².");
    ASSERT_GE(text.runs().size(), 2u);
    EXPECT_TRUE(text.runs()[1].code);
    EXPECT_EQ(text.runs()[1].text, "echo $HOME");
    // A sign outside a code span still pairs across it.
    EXPECT_EQ(TarvikOrbMarkdown::inlineText("$a `b` c$").plainText(), "abc");
}

TEST(OrbMarkdownInline, StylesRunsAndOpensOnlyWebAndMailLinks)
{
    const auto styled = TarvikOrbMarkdown::inlineText("**bold** *it* `code`");
    ASSERT_EQ(styled.runs().size(), 5u);
    EXPECT_TRUE(styled.runs()[0].weight.has_value());
    EXPECT_TRUE(styled.runs()[2].italic);
    EXPECT_TRUE(styled.runs()[4].code);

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
