/*
 * Checks the small expression language behind function curves: how text is compiled, evaluated and
 * sampled. Compiling turns the text into postfix steps or throws a problem with a sentence for the
 * user. Evaluating runs those steps for one x and a table of parameters, and may end without a
 * value. Sampling evaluates across a range and keeps the positions that have a finite result, so
 * gaps in a curve show up as missing points.
 */
#include "TarvikMacApp/OrbChart/OrbChartCurve.hpp"

#include "TarvikMacApp/OrbChart/ChartPrinting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using TarvikOrbChart::Curve;
using TarvikOrbChart::Problem;
using TarvikOrbChart::Values;

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// The curve is built just to see whether its constructor throws. Exceptions of other types are not
// caught here and fail the test that called.
std::string curveProblem(std::string_view text)
{
    try {
        Curve curve(text);
    } catch (const Problem& problem) {
        return problem.message;
    }
    return "compiled";
}

} // namespace

TEST(OrbChartCurve, EvaluatesByPrecedenceNegationAndFunctions)
{
    struct Case {
        std::string text;
        double x;
        double expected; // NaN: no value
    };
    // The keys a and A show that parameter names keep their case, although X, Sin and PI are read
    // in any case. The key sinx is there because "sin x" loses its space and becomes that one
    // name, giving 7 and not a sine.
    const Values values{{"a", 2}, {"A", 5}, {"sinx", 7}};
    // Powers group from the right, so 2^3^2 is 2^9 = 512, while 8/2/2 groups from the left and
    // gives 2. A function without brackets takes in a power but not a product: sin2^2 is sin(4),
    // sin2*3 is sin(2)*3. Division by zero, the logarithm of zero and a parameter missing from the
    // table give no value.
    const std::vector<Case> cases = {
        {"1+2*3", 0, 7},
        {"(1+2)*3", 0, 9},
        {"8/2/2", 0, 2},
        {"10-4-3", 0, 3},
        {"2^3^2", 0, 512},
        {"-x^2", 3, -9},
        {"-2*3", 0, -6},
        {"2*-3", 0, -6},
        {"8/-2*2", 0, -8},
        {"2^-1", 0, 0.5},
        {"2^-1*3", 0, 1.5},
        {"e^-x", 1, std::exp(-1.0)},
        {"e^-x*sin(x)", 1, std::exp(-1.0) * std::sin(1.0)},
        {"sin-x", 1, std::sin(-1.0)},
        {"--3", 0, 3},
        {"2--3", 0, 5},
        {"sin2^2", 0, std::sin(4.0)},
        {"sin2*3", 0, std::sin(2.0) * 3},
        {"X^2", 4, 16},
        {"Sin(X)", 1, std::sin(1.0)},
        {"PI", 0, 3.141592653589793},
        {"E", 0, 2.718281828459045},
        {"a*x + A", 3, 11},
        {"sin x", 0, 7},
        {"log(100)", 0, 2},
        {"ln(e)", 0, 1},
        {"round(2.5)", 0, 3},
        {"round(-2.5)", 0, -3},
        {"floor(-1.5)+ceil(1.2)+abs(-4)", 0, 4},
        {"sqrt(16)+exp(0)+cosh(0)", 0, 6},
        {".5+5.", 0, 5.5},
        {"1/0", 3, noValue},
        {"1/(x-x)", 3, noValue},
        {"1/x", 0, noValue},
        {"1/x", 4, 0.25},
        {"ln(0)", 0, noValue},
        {"log(-1)", 0, noValue},
        {"sqrt(-1)", 0, noValue},
        {"b*x", 1, noValue},
    };
    for (const Case& test : cases) {
        const std::optional<double> value = Curve(test.text).value(test.x, values);
        if (std::isnan(test.expected)) {
            EXPECT_FALSE(value.has_value()) << test.text;
        } else {
            // This must stop the test, because the next line reads the value.
            ASSERT_TRUE(value.has_value()) << test.text;
            EXPECT_NEAR(*value, test.expected, 1e-12) << test.text;
        }
    }
    // Outside its domain a function gives NaN, which is a value; sampling drops it.
    const std::optional<double> arcSine = Curve("asin(2)").value(0, {});
    ASSERT_TRUE(arcSine.has_value());
    EXPECT_TRUE(std::isnan(*arcSine));
}

TEST(OrbChartCurve, CompilesToPostfixStepsAndNamesItsParameters)
{
    using Step = Curve::Step;
    // A negation binds tighter than "*" and looser than "^".
    const Curve curve("-A*x^2+b");
    // Negation has no step of its own: -A is written as 0 - A. With A = 2, b = 1 and x = 3 the
    // steps give (0 - 2) * 9 + 1 = -17.
    EXPECT_EQ(curve.steps(), (std::vector<Step>{Step::constant(0), Step::variableNamed("A"), Step::operation("-"),
                                                Step::variableNamed("x"), Step::constant(2), Step::operation("^"),
                                                Step::operation("*"), Step::variableNamed("b"), Step::operation("+")}));
    // The variable x is left out, since its value comes from sampling and not from the table.
    EXPECT_EQ(curve.parameters(), (std::set<std::string, std::less<>>{"A", "b"}));
    EXPECT_EQ(Curve("SQRT(x)").steps().back(), Step::call("sqrt"));
    EXPECT_EQ(Curve::known.size(), 17u);
}

TEST(OrbChartCurve, RefusesBadExpressionsWithASentence)
{
    // Multiplication has to be written out, so 2x, a1 and x(x+1) are refused. In the same way
    // log10(x) reads as log followed by the number 10 and then a bracket. There is no leading
    // plus, though a leading minus is allowed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.2.3", "\u201C1.2.3\u201D is not a number."},
        {"x\u00B2", "\u201C\u00B2\u201D is not a number."},
        {".", "\u201C.\u201D is not a number."},
        {"x, 2", "\u201C,\u201D does not belong in an expression."},
        {"x\t+1", "\u201C\t\u201D does not belong in an expression."},
        {"x)", "That expression has a bracket too many."},
        {"(x", "That expression is missing a closing bracket."},
        {"", "That expression is empty."},
        {"   ", "That expression is empty."},
        {"()", "That expression is empty."},
        {"sin", "That expression is incomplete."},
        {"a1", "That expression is incomplete."},
        {"2x", "That expression is incomplete."},
        {"x(x+1)", "That expression is incomplete."},
        {"+3", "That expression is incomplete."},
        {"*3", "That expression is incomplete."},
        {"log10(x)", "That expression is incomplete."},
        {"x+", "That expression is incomplete."},
        // The first problem met wins: the scan stops at the comma before the bracket is missed.
        {"(x,", "\u201C,\u201D does not belong in an expression."},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(curveProblem(text), message) << text;
}

TEST(OrbChartCurve, BoundsWhatItReads)
{
    // Spaces count towards the length, so this text is exactly as long as allowed and one more
    // space is refused.
    const std::string longest = "x" + std::string(Curve::maximumLength - 1, ' ');
    EXPECT_EQ(curveProblem(longest), "compiled");
    EXPECT_EQ(curveProblem(longest + " "), "That expression is too long.");
    // Deep brackets are read without recursion.
    const std::string deep = std::string(2000, '(') + "x" + std::string(2000, ')');
    EXPECT_EQ(Curve(deep).value(3, {}), 3);
    EXPECT_EQ(curveProblem(std::string(4000, '-') + "x"), "compiled");
}

TEST(OrbChartCurve, SamplesTwoHundredAndOnePositionsAndDropsThoseWithoutAFiniteValue)
{
    const auto line = TarvikOrbChart::sample(Curve("x"), -10, 10, {});
    ASSERT_EQ(line.size(), 201u);
    for (std::size_t index = 0; index < line.size(); ++index) {
        // The range is cut into 200 steps, here of 0.1, and both ends are sampled, which makes 201
        // positions.
        EXPECT_DOUBLE_EQ(line[index].x, -10 + 0.1 * static_cast<double>(index));
        EXPECT_EQ(line[index].y, line[index].x);
        EXPECT_FALSE(line[index].label.has_value());
    }
    EXPECT_EQ(line[100].x, 0);

    // Index 100 falls exactly on 0, where 1/x has no value. That point is dropped, so the
    // neighbours at 99 and 100 now lie on either side of the gap.
    const auto reciprocal = TarvikOrbChart::sample(Curve("1/x"), -10, 10, {});
    ASSERT_EQ(reciprocal.size(), 200u);
    EXPECT_LT(reciprocal[99].x, 0);
    EXPECT_GT(reciprocal[100].x, 0);

    const auto root = TarvikOrbChart::sample(Curve("sqrt(x)"), -1, 1, {});
    // Steps of 0.01 put 100 positions below zero, which are dropped, and leave the 101 from 0 to
    // 1.
    ASSERT_EQ(root.size(), 101u);
    EXPECT_EQ(root.front().x, 0);
    EXPECT_EQ(root.back().x, 1);

    EXPECT_TRUE(TarvikOrbChart::sample(Curve("asin(x)"), 2, 3, {}).empty());
    EXPECT_TRUE(TarvikOrbChart::sample(Curve("a*x"), -1, 1, {}).empty());
    EXPECT_EQ(TarvikOrbChart::sample(Curve("a*x"), -1, 1, {{"a", 2}}).back().y, 2);
}
