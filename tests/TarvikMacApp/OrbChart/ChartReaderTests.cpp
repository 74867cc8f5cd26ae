/*
 * Feeds small JSON charts to the reader and pins down what comes back: a filled chart, or a
 * Problem whose message must match word for word. Most tests go through spec, which turns the
 * whole text into series, points and parameters, while declared and number are also called
 * directly on parsed JSON to check parameter defaults and numeric conversion. The tests share no
 * state and can run in any order. Many inputs are malformed on purpose, because the reader
 * replaces some bad values with defaults and refuses the whole chart for others.
 */
#include "TarvikMacApp/OrbChart/OrbChart.hpp"

#include "TarvikMacApp/OrbChart/ChartPrinting.hpp"

#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

using TarvikOrbChart::Kind;
using TarvikOrbChart::Parameter;
using ChartPoint = TarvikOrbChart::Point;
using TarvikOrbChart::Problem;

namespace {

// Turns the outcome into a string so that refusals and successes fit one table. Only Problem is
// caught; another exception type would escape and fail the test.
std::string chartProblem(std::string_view json)
{
    try {
        TarvikOrbChart::spec(json);
    } catch (const Problem& problem) {
        return problem.message;
    }
    return "read";
}

// Builds one series whose points have y from 0 to count - 1 and no x, so that only the number of
// points can cause a refusal.
std::string pointsOfLength(std::size_t count)
{
    std::string points;
    for (std::size_t index = 0; index < count; ++index)
        points += (index ? ",{\"y\":" : "{\"y\":") + std::to_string(index) + "}";
    return R"({"series":[{"points":[)" + points + "]}]}";
}

std::string seriesOfCount(std::size_t count)
{
    std::string series;
    for (std::size_t index = 0; index < count; ++index)
        series += index ? R"(,{"f":"x"})" : R"({"f":"x"})";
    return R"({"series":[)" + series + "]}";
}

} // namespace

TEST(OrbChartReader, RefusesChartsItCannotDrawWithTheirSentence)
{
    // One bad series refuses the whole chart, even beside a good one. Equal bounds count as an
    // empty range, and an unreadable from falls back to -10, which is why a to of -20 ends before
    // it starts. Undeclared names are listed as a, b although b comes first in the expression. The
    // 100,000 open brackets check that deep nesting ends in a normal refusal.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "That chart is not valid JSON."},
        {"[1, 2]", "That chart is not valid JSON."},
        {"{\"series\": ", "That chart is not valid JSON."},
        {std::string(100'000, '['), "That chart is not valid JSON."},
        {"{}", "That chart has nothing to draw."},
        {R"({"series": []})", "That chart has nothing to draw."},
        {R"({"series": [{"name": "empty", "points": []}]})", "That chart has nothing to draw."},
        {R"({"series": [{"name": "none"}]})", "That chart has nothing to draw."},
        {R"({"series": [{"f": "x"}, 3]})", "That chart has nothing to draw."},
        {R"({"series": [{"f": "x", "from": 5, "to": 5}]})", "That chart's range ends before it starts."},
        {R"({"series": [{"f": "x", "from": "abc", "to": -20}]})", "That chart's range ends before it starts."},
        {R"({"series": [{"f": ""}]})", "That expression is empty."},
        {R"({"series": [{"f": "a*x"}]})", "That chart uses a without saying what it is."},
        {R"({"series": [{"f": "b*x+a"}]})", "That chart uses a, b without saying what it is."},
        {R"({"series": [{"f": "b*x+a"}], "params": [{"name": "a"}]})", "That chart uses b without saying what it is."},
        {R"json({"series": [{"f": "sqrt(x)", "from": -5, "to": -1}]})json",
         "That function has no value anywhere in that range."},
        {R"({"series": [{"f": "x"}, {"f": "(x"}]})", "That expression is missing a closing bracket."},
        {pointsOfLength(10'001), "This chart is too large to draw."},
        {seriesOfCount(65), "This chart is too large to draw."},
        {R"({"series": [{"f": ")" + std::string(5000, 'x') + "\"}]}", "That expression is too long."},
    };
    // The input is cut to 120 characters because some cases are many thousands long and would
    // flood the failure output.
    for (const auto& [json, message] : cases)
        EXPECT_EQ(chartProblem(json), message) << json.substr(0, 120);
    // These are the largest accepted sizes, one below the refused 10,001 and 65. The 64 function
    // series give 64 * 201 = 12,864 samples at the default range, so the sampled total must not
    // count towards the 10,000 limit.
    EXPECT_EQ(chartProblem(pointsOfLength(10'000)), "read");
    EXPECT_EQ(chartProblem(seriesOfCount(64)), "read");
}

TEST(OrbChartReader, ReadsKindAndTitlesByKeyThenAlias)
{
    struct Case {
        std::string json;
        Kind kind;
        std::optional<std::string> xLabel;
    };
    const std::string series = R"("series": [{"points": [{"y": 1}]}])";
    // Kind ignores letter case, and an unknown word such as pie gives a line chart. An alias is
    // consulted when the main key holds the wrong type: a kind of 3 yields to type, and an x of 4
    // yields to xLabel. When both are strings, x wins over xLabel.
    const std::vector<Case> cases = {
        {"{" + series + "}", Kind::line, std::nullopt},
        {R"({"kind": "BAR", )" + series + "}", Kind::bar, std::nullopt},
        {R"({"kind": "pie", )" + series + "}", Kind::line, std::nullopt},
        {R"({"kind": 3, "type": "area", )" + series + "}", Kind::area, std::nullopt},
        {R"({"type": "Scatter", "x": "time", "xLabel": "other", )" + series + "}", Kind::scatter, "time"},
        {R"({"x": 4, "xLabel": "other", )" + series + "}", Kind::line, "other"},
    };
    for (const Case& test : cases) {
        const auto chart = TarvikOrbChart::spec(test.json);
        EXPECT_EQ(chart.kind, test.kind) << test.json;
        EXPECT_EQ(chart.xLabel, test.xLabel) << test.json;
    }
    const auto titled = TarvikOrbChart::spec(R"({"title": "Growth", "yLabel": "people", )" + series + "}");
    EXPECT_EQ(titled.title, "Growth");
    EXPECT_EQ(titled.yLabel, "people");
}

TEST(OrbChartReader, ReadsPointsWithTextOrNumberPositions)
{
    // A text x becomes the label and the point takes its index as position, even when the text is
    // numeric, as "2" shows. A missing or unusable x also gives the index, but no label. A y that
    // is missing or not numeric becomes 0. An f that is not a string is ignored, so the third
    // series keeps its points.
    const auto chart = TarvikOrbChart::spec(R"({"series": [
        {"name": "Sales", "points": [{"x": "Jan", "y": 12}, {"x": "Feb", "y": "18"}]},
        {"points": [{"y": "4.5"}, {"y": "four"}, {"x": 7}]},
        {"points": [{"x": "2", "y": 1}], "f": 3},
        {"name": 5, "points": [{"x": true, "y": "1e3"}]}
    ]})");
    ASSERT_EQ(chart.series.size(), 4u);
    // Text positions in some of the series are enough to make the whole chart categorical; the
    // second series has none.
    EXPECT_TRUE(chart.categorical);
    EXPECT_EQ(chart.series[0].name, "Sales");
    EXPECT_EQ(chart.series[0].points, (std::vector<ChartPoint>{{0, 12, "Jan"}, {1, 18, "Feb"}}));
    EXPECT_FALSE(chart.series[0].expression.has_value());
    EXPECT_EQ(chart.series[0].from, -10);
    EXPECT_EQ(chart.series[0].to, 10);
    // The fallback name counts from 1 by place in the list, so the second series is Series 2
    // although it is the first without a name.
    EXPECT_EQ(chart.series[1].name, "Series 2");
    EXPECT_EQ(chart.series[1].points, (std::vector<ChartPoint>{{0, 4.5}, {1, 0}, {7, 0}}));
    EXPECT_EQ(chart.series[2].points, (std::vector<ChartPoint>{{0, 1, "2"}}));
    EXPECT_EQ(chart.series[3].name, "Series 4");
    EXPECT_EQ(chart.series[3].points, (std::vector<ChartPoint>{{0, 1000}}));

    EXPECT_FALSE(TarvikOrbChart::spec(R"({"series": [{"points": [{"y": 1}, {"y": 2}]}]})").categorical);
}

TEST(OrbChartReader, SamplesFunctionSeriesWithTheDeclaredValues)
{
    // The function wins over the points given beside it. The default range of -10 to 10 is sampled
    // at 201 positions, both ends included, which makes a step of 0.1.
    const auto square = TarvikOrbChart::spec(R"({"series": [{"f": "x^2", "points": [{"y": 1}]}]})");
    ASSERT_EQ(square.series.size(), 1u);
    const auto& points = square.series[0].points;
    ASSERT_EQ(points.size(), 201u);
    EXPECT_EQ(points.front(), (ChartPoint{-10, 100}));
    EXPECT_EQ(points.back(), (ChartPoint{10, 100}));
    EXPECT_EQ(square.series[0].expression, "x^2");
    EXPECT_EQ(square.series[0].name, "Series 1");

    // Here function takes precedence over f. The step is 2 / 200 = 0.01, and the 100 samples below
    // zero have no root and are dropped, leaving 101.
    const auto root = TarvikOrbChart::spec(
        R"json({"series": [{"function": "sqrt(x)", "f": "junk", "from": -1, "to": 1}]})json");
    ASSERT_EQ(root.series[0].points.size(), 101u);
    // The comparison is exact, so the middle sample must land on 0 itself; adding up rounded steps
    // could miss it.
    EXPECT_EQ(root.series[0].points.front().x, 0);

    const auto scaled = TarvikOrbChart::spec(
        R"({"series": [{"name": "scaled", "f": "a*x", "from": "0", "to": 2}], "parameters": [{"name": "a", "value": 3}]})");
    EXPECT_EQ(scaled.series[0].points.back(), (ChartPoint{2, 6}));
    EXPECT_EQ(scaled.series[0].from, 0);
    EXPECT_EQ(scaled.parameters, (std::vector<Parameter>{{"a", -5, 8, 3}}));
}

TEST(OrbChartReader, DeclaresParametersWithDefaultsAndDropsUnusableOnes)
{
    struct Case {
        // Pasted between the brackets of the parameters array, so one string may hold several
        // entries separated by commas.
        std::string entry;
        std::vector<Parameter> expected;
    };
    // Without bounds, the range reaches 5 beyond both 0 and the value: 20 gives -5 to 25, and -20
    // gives -25 to 5. A missing value is 1, and a value outside its bounds is clamped, so 7 in 0
    // to 1 becomes 1. A lone from of 10 meets the default end of 6, so that parameter is dropped
    // while valid neighbours stay.
    const std::vector<Case> cases = {
        {R"({"name": "a"})", {{"a", -5, 6, 1}}},
        {R"({"name": "a", "value": 20})", {{"a", -5, 25, 20}}},
        {R"({"name": "a", "value": -20})", {{"a", -25, 5, -20}}},
        {R"({"name": "a", "default": 3})", {{"a", -5, 8, 3}}},
        {R"({"name": "a", "value": "x", "default": "2"})", {{"a", -5, 7, 2}}},
        {R"({"name": "a", "from": 0, "to": 1, "value": 7})", {{"a", 0, 1, 1}}},
        {R"({"name": "a", "from": 10})", {}},
        {R"({"name": ""})", {}},
        {R"({"value": 2})", {}},
        {R"({"name": "a"}, {"name": "b", "to": -9})", {{"a", -5, 6, 1}}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(TarvikOrbChart::declared(tarvik::json::parse(R"({"parameters": [)" + test.entry + "]}")),
                  test.expected)
            << test.entry;
    // A parameters key that is not an array yields to params.
    EXPECT_EQ(TarvikOrbChart::declared(tarvik::json::parse(R"({"parameters": 3, "params": [{"name": "k"}]})")),
              (std::vector<Parameter>{{"k", -5, 6, 1}}));
    // An entry that is not an object empties the whole list, unlike an unusable object, which is
    // dropped alone.
    EXPECT_TRUE(TarvikOrbChart::declared(tarvik::json::parse(R"({"params": [{"name": "k"}, 1]})")).empty());

    // Two parameters of one name both stay; the later value is the one functions see.
    const auto twice = TarvikOrbChart::spec(
        R"({"series": [{"f": "a", "from": 0, "to": 1}], "params": [{"name": "a", "value": 1}, {"name": "a", "value": 2}]})");
    EXPECT_EQ(twice.parameters.size(), 2u);
    EXPECT_EQ(twice.series[0].points.front().y, 2);
}

TEST(OrbChartReader, ReadsNumbersFromJsonNumbersAndWholeNumericTexts)
{
    // Results are matched by position, so a new input needs its expected value at the same place.
    // Text must be numeric from first to last character, hence a single space on either side is
    // refused. The last number exceeds the signed 64-bit range and must still arrive as a positive
    // double.
    const auto json = tarvik::json::parse(
        R"([2, 2.5, "2.5", "-3", "1e3", " 2", "2 ", "four", "", true, null, [1], 18446744073709551615])");
    std::vector<std::optional<double>> read;
    for (const auto& value : json)
        read.push_back(TarvikOrbChart::number(&value));
    EXPECT_EQ(read, (std::vector<std::optional<double>>{2, 2.5, 2.5, -3, 1000, std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                        18446744073709551615.0}));
    // A null pointer gives no value instead of being dereferenced.
    EXPECT_EQ(TarvikOrbChart::number(nullptr), std::nullopt);
}
