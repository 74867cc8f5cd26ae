/*
 * Checks how formula source is read into a tree and how that tree is written back as text. Reading
 * does not fail: unknown commands, stray braces and missing arguments still give a tree, and
 * source beyond the limits becomes one symbol holding it unchanged. There are two written forms, a
 * one-line form with raised characters and spaced operators, and a plain form that stays close to
 * the source.
 */
#include "TarvikMacApp/OrbChart/OrbFormula.hpp"

#include <gtest/gtest.h>

#include <string>

using FormulaNode = TarvikOrbFormula::Node;

namespace {

FormulaNode formulaSymbol(const char* text)
{
    return FormulaNode::symbol(text);
}

// Scripts and root degrees are optional and held by pointer, with null for an absent one. Each
// call allocates anew, so comparing trees works just because node equality looks at what the
// pointers hold.
std::shared_ptr<const FormulaNode> formulaSlot(FormulaNode node)
{
    return std::make_shared<const FormulaNode>(std::move(node));
}

struct FormulaTreeCase {
    const char* source;
    FormulaNode expected;
};

} // namespace

TEST(OrbFormulaReader, ReadsTreesAsWritten)
{
    // A script takes its upper part first and its lower part second, whatever the source order,
    // and a repeated upper one replaces the earlier: x^2^3 keeps the 3. Arguments without braces
    // take one character, so \frac12 is 1 over 2, while digits elsewhere stay together as in 12. A
    // space before ^ cuts the script off from its base. A command name runs over all its letters,
    // so \alphabeta is one unknown command and not \alpha with text after it.
    const FormulaTreeCase cases[] = {
        {"", FormulaNode::row({})},
        {"x^2", FormulaNode::row({FormulaNode::script(formulaSymbol("x"), formulaSlot(formulaSymbol("2")), nullptr)})},
        {"x_1^2", FormulaNode::row({FormulaNode::script(formulaSymbol("x"), formulaSlot(formulaSymbol("2")),
                                                        formulaSlot(formulaSymbol("1")))})},
        {"x^2^3",
         FormulaNode::row({FormulaNode::script(formulaSymbol("x"), formulaSlot(formulaSymbol("3")), nullptr)})},
        {"\\left( x \\right)", FormulaNode::row({FormulaNode::row({}), formulaSymbol("("), formulaSymbol("x"),
                                                 FormulaNode::row({}), formulaSymbol(")")})},
        {"\\frac12", FormulaNode::row({FormulaNode::fraction(formulaSymbol("1"), formulaSymbol("2"))})},
        {"\\alpha2", FormulaNode::row({formulaSymbol("α"), formulaSymbol("2")})},
        {"\\alphabeta", FormulaNode::row({FormulaNode::literal("\\alphabeta")})},
        {"a}b", FormulaNode::row({formulaSymbol("a"), formulaSymbol("b")})},
        {"^2", FormulaNode::row({formulaSymbol("^"), formulaSymbol("2")})},
        {"x ^2", FormulaNode::row({formulaSymbol("x"), formulaSymbol("^"), formulaSymbol("2")})},
        {"12.5x", FormulaNode::row({formulaSymbol("12"), formulaSymbol("."), formulaSymbol("5"), formulaSymbol("x")})},
        {"\\sqrt[3 ]{x}", FormulaNode::row({FormulaNode::root(FormulaNode::row({formulaSymbol("x")}),
                                                              formulaSlot(FormulaNode::row({formulaSymbol("3")})))})},
        {"\\frac", FormulaNode::row({FormulaNode::fraction(formulaSymbol(""), formulaSymbol(""))})},
        {"{a", FormulaNode::row({FormulaNode::row({formulaSymbol("a")})})},
        {"\\", FormulaNode::row({formulaSymbol("\\")})},
        {"\\{\\,", FormulaNode::row({formulaSymbol("{"), formulaSymbol(" ")})},
        {"\\text{for all}", FormulaNode::row({FormulaNode::row({formulaSymbol("for"), formulaSymbol("all")})})},
        {"é2", FormulaNode::row({formulaSymbol("é"), formulaSymbol("2")})},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(TarvikOrbFormula::parse(testCase.source), testCase.expected) << testCase.source;
}

TEST(OrbFormulaReader, OneLineAndPlainForms)
{
    struct FormCase {
        const char* source;
        const char* oneLine;
        const char* plain;
    };
    // The one-line form raises a script if its characters have raised forms, as in xⁿ⁺¹, and
    // otherwise writes ^ with brackets around longer parts: x^(2x). Fraction parts are bracketed
    // where they would be misread, so a+b over c gives (a + b)/c but x² over 2 stays x²/2. The
    // plain form brackets both parts of a fraction and leaves scripts bare. Without braces just
    // one digit is raised, hence x¹0.
    const FormCase cases[] = {
        {"", "", ""},
        {"x^2", "x²", "x^2"},
        {"x^10", "x¹0", "x^10"},
        {"x^{10}", "x¹⁰", "x^10"},
        {"x^{2x}", "x^(2x)", "x^2x"},
        {"x^y", "x^y", "x^y"},
        {"x_1^2", "x₁²", "x_1^2"},
        {"x^{n+1}", "xⁿ⁺¹", "x^n+1"},
        {"e^{i\\pi}", "e^(iπ)", "e^iπ"},
        {"\\frac{a+b}{c}", "(a + b)/c", "(a+b)/(c)"},
        {"\\frac{1}{2\\pi}", "1/(2π)", "(1)/(2π)"},
        {"\\frac{-1}{2}", "(-1)/2", "(-1)/(2)"},
        {"\\frac{x^2}{2}", "x²/2", "(x^2)/(2)"},
        {"\\frac{a}{}", "a/()", "(a)/()"},
        {"\\sqrt{2}", "√2", "√(2)"},
        {"\\sqrt{12}", "√(12)", "√(12)"},
        {"\\sqrt{x+1}", "√(x + 1)", "√(x+1)"},
        {"\\sqrt[3]{8}", "3√8", "3√(8)"},
        {"\\alpha+\\beta", "α + β", "α+β"},
        {"\\foo", "\\foo", "\\foo"},
        {"f(x)=x+1", "f(x) = x + 1", "f(x)=x+1"},
        {"-x", "-x", "-x"},
        {"\\text{for all}", "forall", "forall"},
        {"a \\quad b", "a b", "a  b"},
        {"\\frac{\\frac{a}{b}}{c}", "(a/b)/c", "((a)/(b))/(c)"},
        {"x_{i_{j}}", "x_(i_j)", "x_i_j"},
        {"\\{a\\}", "{a}", "{a}"},
        {"2\\times3", "2 × 3", "2×3"},
        {"é^2", "é²", "é^2"},
        {"α+β=γ", "α + β = γ", "α+β=γ"},
        {"\\frac{é}{ab}", "é/(ab)", "(é)/(ab)"},
        {"\\sqrt{\\alpha\\beta}", "√(αβ)", "√(αβ)"},
        {"e\u0301^{2}", "e\u0301²", "e\u0301^2"}, // an accent stays on its letter
        {"x^{e\u0301}", "x^e\u0301", "x^e\u0301"},
        {"\\frac{x\u0301}{2}", "x\u0301/2", "(x\u0301)/(2)"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TarvikOrbFormula::inlineText(testCase.source), testCase.oneLine) << testCase.source;
        EXPECT_EQ(TarvikOrbFormula::plain(TarvikOrbFormula::parse(testCase.source)), testCase.plain) << testCase.source;
    }
}

TEST(OrbFormulaReader, SpacesOperatorsOnlyBetweenOperands)
{
    // A sign at the start or end lacks an operand on one side and stays tight. Spaces already
    // there are not doubled, and those at the ends are removed.
    const std::pair<const char*, const char*> cases[] = {
        {"x=2", "x = 2"}, {"x²+1", "x² + 1"}, {"a = b", "a = b"}, {"-x", "-x"}, {"a+", "a+"}, {"  a  ", "a"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(TarvikOrbFormula::spaced(input), expected) << input;
}

TEST(OrbFormulaReader, FormulasTooDeepOrTooLongShowAsWritten)
{
    std::string braces(TarvikOrbFormula::maximumNesting + 1, '{');
    braces += "x";
    std::string fractions;
    // Each \frac takes the next one as its numerator, so this nests 800 deep without a single
    // brace.
    for (int i = 0; i < 800; ++i)
        fractions += "\\frac";
    // The formula itself is tiny; the trailing spaces alone carry it three characters past the
    // limit.
    const std::string tooLong = "x^2" + std::string(TarvikOrbFormula::maximumLength, ' ');
    for (const std::string& source : {braces, fractions, std::string(4000, '{'), tooLong}) {
        EXPECT_EQ(TarvikOrbFormula::parse(source), FormulaNode::row({FormulaNode::symbol(source)}));
        EXPECT_EQ(TarvikOrbFormula::inlineText(source), source);
    }
    // Nesting exactly at the limit is still read, and braces left open are closed by the end of
    // the text.
    const std::string deepest = std::string(TarvikOrbFormula::maximumNesting, '{') + "x";
    EXPECT_EQ(TarvikOrbFormula::inlineText(deepest), "x");
}
