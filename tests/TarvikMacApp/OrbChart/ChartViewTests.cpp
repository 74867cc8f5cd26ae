/*
 * Checks a chart view from its JSON text through to its pixels. Some tests call the view's own
 * functions without a host, while others mount it in a host to find texts, drag sliders or count
 * coloured pixels. What links sliders and curves is a table from parameter names to numbers: the
 * view samples its function series again with that table, and the y domain is then settled around
 * the points that result. A slider is located from the texts beside it, so its place has to be
 * measured again once its value text has changed.
 */
#include "TarvikMacApp/OrbChart/OrbChartView.hpp"
#include "TarvikMacApp/OrbChart/OrbSlider.hpp"

#include "TarvikMacApp/OrbChart/ChartPrinting.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>

#include <gtest/gtest.h>

using namespace tarvik::views;
using TarvikOrbChart::Values;

namespace {

TarvikOrbChartView chartView(std::string_view json, Values startAt = {}, double height = 220)
{
    return TarvikOrbChartView{TarvikOrbChart::spec(json), height, {}, std::move(startAt)};
}

// The padding comes before the frame and so lies inside the 420 points, which leaves the chart 396
// across. Content sits at the top left of whatever height the host offers.
View onCanvas(View chart)
{
    return chart.padding(12)
        .frame({.width = 420, .maxHeight = infinity, .alignment = Alignment::topLeading})
        .background(Dad::canvas);
}

// With a = 1, b = -5 and c = 6 the curve has roots at 2 and 3, its lowest value -0.25 at x = 2.5,
// and the value 20 at both ends of the range.
const char* const quadratic = R"({"title": "y = ax^2 + bx + c", "x": "x", "y": "y",
    "series": [{"name": "quadratic", "f": "a*x^2 + b*x + c", "from": -2, "to": 7}],
    "parameters": [{"name": "a", "value": 1}, {"name": "b", "value": -5}, {"name": "c", "value": 6}]})";

// The slider of the parameter whose value text reads `shown`: it lies between the name and the value.
Rect sliderBeside(TestHost& host, const std::string& name, const std::string& shown)
{
    const Rect label = host.find(text(name)).frame();
    const Rect value = host.find(text(shown)).frame();
    // The row leaves 10 points between neighbours. With a name ending at 30 and a value starting
    // at 200, the slider runs from 40 to 190. If the row's spacing changes, both tens here must
    // follow.
    return {label.maxX() + 10, label.y, value.minX() - 10 - (label.maxX() + 10), label.height};
}

} // namespace

// The expected bounds fit a margin of 12% of the span but at least 0.5, or 1 where all values are
// equal. Values 0 to 10 give 1.2 on each side; 0 to 1 would give 0.12 and so gets 0.5. Bars are
// not stretched down to zero, and the "inf" point does not count.
TEST(OrbChartView, SettlesTheYDomainAroundWhatIsDrawn)
{
    struct Case {
        std::string json;
        double lower;
        double upper;
    };
    const std::vector<Case> cases = {
        {R"({"series": [{"points": [{"y": 0}, {"y": 10}]}]})", -1.2, 11.2},
        {R"({"series": [{"points": [{"y": 0}, {"y": 1}]}]})", -0.5, 1.5},
        {R"({"series": [{"f": "5"}]})", 4, 6},
        {R"({"series": [{"f": "0"}]})", -1, 1},
        {R"({"kind": "bar", "series": [{"points": [{"x": "Jan", "y": 12}]}]})", 11, 13},
        {R"({"kind": "bar", "series": [{"points": [{"x": "Jan", "y": 12}, {"x": "Feb", "y": 18}]}]})", 11.28, 18.72},
        {R"({"series": [{"points": [{"y": 3}, {"y": "inf"}]}, {"points": [{"y": 5}]}]})", 2.5, 5.5},
    };
    for (const Case& test : cases) {
        const TarvikOrbChartView view = chartView(test.json);
        const ClosedRange domain = TarvikOrbChartView::settledRange(view.drawn({}));
        EXPECT_NEAR(domain.lowerBound, test.lower, 1e-12) << test.json;
        EXPECT_NEAR(domain.upperBound, test.upper, 1e-12) << test.json;
    }
    // With nothing drawn there is no lowest or highest value to start from, so the domain falls
    // back to -1 to 1.
    EXPECT_EQ(TarvikOrbChartView::settledRange({}).lowerBound, -1);
    EXPECT_EQ(TarvikOrbChartView::settledRange({}).upperBound, 1);
}

TEST(OrbChartView, WritesSliderValuesWholeOrWithTwoDecimals)
{
    // Fractions keep two decimals below 100 and lose them above it: 99.5 is written "99.50" but
    // 100.25 is "100". The limit goes by size, not by the number of digits given.
    const std::vector<std::pair<double, std::string>> cases = {
        {1, "1"}, {1.5, "1.50"}, {-0.25, "-0.25"}, {99.5, "99.50"}, {100.25, "100"}, {123.456, "123"}, {-2, "-2"},
    };
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(TarvikOrbChartView::number(value), shown) << value;
}

TEST(OrbChartView, ResamplesFunctionSeriesWithTheSliderValues)
{
    const TarvikOrbChartView view = chartView(R"({"series": [{"name": "data", "points": [{"y": 4}]},
        {"name": "line", "f": "a*x", "from": 0, "to": 2}, {"name": "other", "f": "b+x", "from": 0, "to": 1}],
        "params": [{"name": "a", "value": 3}, {"name": "b", "value": 1}]})");
    const auto asRead = view.drawn({});
    EXPECT_EQ(asRead, view.spec.series); // every letter is missing from the empty table
    // The table holds a but not b. The second series is sampled again, ending at -1 * 2 = -2,
    // while the third keeps the points it was read with instead of losing them.
    const auto moved = view.drawn({{"a", -1}});
    EXPECT_EQ(moved[0], view.spec.series[0]);
    EXPECT_EQ(moved[1].points.back(), (TarvikOrbChart::Point{2, -2}));
    EXPECT_EQ(moved[1].expression, "a*x");
    EXPECT_EQ(moved[2], view.spec.series[2]); // b is missing: the read points stay
    EXPECT_EQ(view.drawn({{"a", -1}, {"b", 5}})[2].points.front().y, 5);

    // The expression has no parameter besides its own variable, so a table entry that happens to
    // be called x must not replace the sampled positions.
    const TarvikOrbChartView fixed = chartView(R"({"series": [{"f": "x"}]})");
    EXPECT_EQ(fixed.drawn({{"x", 3}}), fixed.spec.series);
}

TEST(OrbChartView, MarksFollowTheKindAndPlaceLabelledPointsByTheirLabel)
{
    const TarvikOrbChartView bars = chartView(
        R"({"kind": "bar", "series": [{"name": "Sales", "points": [{"x": "Jan", "y": 12}, {"x": "Feb", "y": 18}]}]})");
    const auto& sales = bars.spec.series[0];
    const tarvik::charts::Mark january = bars.mark(sales.points[0], sales);
    EXPECT_EQ(january, (tarvik::charts::Mark{tarvik::charts::MarkKind::bar, "Sales", "Jan", 0, 12, "", "", false}));
    EXPECT_EQ(bars.mark(sales.points[1], sales).category, "Feb");

    const TarvikOrbChartView lines = chartView(R"({"y": "height", "series": [{"f": "x"}]})");
    // The JSON names neither the x axis nor the series, so "x" and "Series 1" are fallbacks. The
    // bar chart above gets no such axis name: its xName stays empty.
    const tarvik::charts::Mark sampled = lines.mark(lines.spec.series[0].points[0], lines.spec.series[0]);
    EXPECT_EQ(sampled.kind, tarvik::charts::MarkKind::line);
    EXPECT_TRUE(sampled.smoothed);
    EXPECT_EQ(sampled.xName, "x");
    EXPECT_EQ(sampled.yName, "height");
    EXPECT_EQ(sampled.series, "Series 1");

    for (const auto& [kind, expected] : std::vector<std::pair<std::string, tarvik::charts::MarkKind>>{
             {"scatter", tarvik::charts::MarkKind::point}, {"area", tarvik::charts::MarkKind::area}}) {
        const TarvikOrbChartView view = chartView(R"({"kind": ")" + kind + R"(", "series": [{"points": [{"y": 1}]}]})");
        EXPECT_EQ(view.mark(view.spec.series[0].points[0], view.spec.series[0]).kind, expected) << kind;
    }
}

TEST(OrbChartView, ShowsALegendOnlyForTwoSeriesOrMore)
{
    TestHost single(onCanvas(chartView(R"({"title": "Alone", "series": [{"name": "solo", "f": "x"}]})")), {460, 320});
    EXPECT_TRUE(single.contains(text("Alone")));
    // The series name would appear in a legend, so its absence shows that there is none.
    EXPECT_FALSE(single.contains(text("solo")));

    TestHost pair(onCanvas(chartView(R"({"series": [{"name": "first", "f": "x"}, {"f": "-x"}]})")), {460, 320});
    EXPECT_TRUE(pair.contains(text("first")));
    EXPECT_TRUE(pair.contains(text("Series 2")));
}

TEST(OrbChartView, StartsSlidersAtTheDeclaredOrStartValuesAndMovesThem)
{
    // Without parameters there is no slider row.
    TestHost plain(onCanvas(chartView(R"({"series": [{"f": "x"}], "x": "time"})")), {460, 320});
    EXPECT_TRUE(plain.contains(text("time")));
    EXPECT_FALSE(plain.contains(text("1")));

    // The start table overrides c and leaves a and b as declared. Its entry d matches no parameter
    // of the chart.
    TestHost host(onCanvas(chartView(quadratic, {{"c", 2}, {"d", 9}})), {460, 340});
    EXPECT_TRUE(host.contains(text("1")));
    EXPECT_TRUE(host.contains(text("-5")));
    EXPECT_TRUE(host.contains(text("2"))); // c starts at the start value, not the declared 6

    // A press on the track jumps there; a drag past either end holds the value at that end.
    const Rect track = sliderBeside(host, "c", "2");
    // The pointer ends 80 points beyond the track, so the value has to be clamped. The JSON states
    // no ends for c; the -5 and 11 come from reading the spec.
    host.drag({track.x + 20, track.midY()}, {track.maxX() + 80, track.midY()});
    EXPECT_TRUE(host.contains(text("11"))); // c is declared from -5 to 11
    // The slider is found through its value text, which now reads "11", so the earlier rectangle
    // is not reused.
    const Rect moved = sliderBeside(host, "c", "11");
    host.drag({moved.midX(), moved.midY()}, {moved.x - 80, moved.midY()});
    // b already shows "-5", so merely looking for that text would pass even if c had not moved.
    // The count of two proves that it did.
    EXPECT_EQ(host.findAll(text("-5")).size(), 2u); // b and c
}

TEST(OrbChartView, MovingAParameterRedrawsTheCurveAndItsDomain)
{
    const TarvikOrbChartView view = chartView(quadratic);
    const Values declared{{"a", 1}, {"b", -5}, {"c", 6}};
    Values moved = declared;
    // Raising c by 4 lifts the whole curve by 4. Its lowest value goes from -0.25 to 3.75 and its
    // highest from 20 to 24, so with the 12% margin the lower bound moves from about -2.68 to
    // 1.32.
    moved["c"] = 10;
    const auto before = view.drawn(declared);
    const auto after = view.drawn(moved);
    ASSERT_EQ(before[0].points.size(), after[0].points.size());
    EXPECT_DOUBLE_EQ(after[0].points[0].y - before[0].points[0].y, 4);
    EXPECT_NE(TarvikOrbChartView::settledRange(before).lowerBound, TarvikOrbChartView::settledRange(after).lowerBound);
}

TEST(OrbChartView, DrawsADenseLineWithItsFullOutline)
{
    // 10,000 points at 0 with a spike to 10 at every 16th fill a band from the 0 line to the 10
    // line; drawing fewer points per column must keep each column's lowest and highest.
    std::string points;
    // Spread over at most 300 columns, 10,000 points put about 33 or more in each, and so about
    // two spikes. A thinning that simply took every n-th point could miss them and leave gaps in
    // the band.
    for (int index = 0; index < 10'000; ++index)
        points += (index ? ",{\"y\":" : "{\"y\":") + std::to_string(index % 16 == 8 ? 10 : 0) + "}";
    ImageHost host(View(chartView(R"({"series": [{"points": [)" + points + "]}]}", {}, 200))
                       .frame({.width = 300, .height = 200})
                       .background(Color::white),
                   {300, 200}, 1);
    const QImage image = host.render();
    // A column crossed by the band is coloured over most of the plot's height (about 180 points).
    int fullColumns = 0;
    for (int x = 40; x < 280; ++x) {
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // White has full red as well as full blue, so the test on red is what tells the line
            // from the background.
            coloured += pixel.blue() > 200 && pixel.red() < 100 ? 1 : 0;
        }
        fullColumns += coloured > 120 ? 1 : 0;
    }
    // The scan covers 240 columns away from the left and right edges, and up to nine of them may
    // fall short.
    EXPECT_GT(fullColumns, 230);
}

TEST(OrbSlider, PlacesTheKnobAlongItsTravelAndFollowsThePointer)
{
    double value = 1;
    const TarvikOrbSlider slider{
        Binding<double>([&value] { return value; }, [&value](double next) { value = next; }), {-3, 3}, 4, 13};
    // The knob is 13 wide, so in 213 points it travels 200. The value 1 lies 4 of 6 units into the
    // range from -3 to 3, which is two thirds of that.
    EXPECT_DOUBLE_EQ(slider.knobOffset(213), 200.0 * 2 / 3);
    // A range without length would mean dividing by zero; the knob stays at the start, even for a
    // value outside the range.
    EXPECT_EQ((TarvikOrbSlider{Binding<double>::constant(5), {2, 2}, 4, 13}.knobOffset(100)), 0);

    TestHost host(View(slider).frame({.width = 213}).padding(20), {253, 53});
    // The tap is 20 of padding plus half a knob plus 50 into the travel. A quarter of the 200
    // points is a quarter of 6 units, so the value becomes -1.5.
    host.tap({20 + 6.5 + 50, 26});
    EXPECT_DOUBLE_EQ(value, -3 + 6 * 50.0 / 200);
    host.drag({30, 26}, {400, 26});
    EXPECT_EQ(value, 3);
    host.drag({200, 26}, {-50, 26});
    EXPECT_EQ(value, -3);
}

TEST(OrbChartView, RendersEachKindAtScaleTwo)
{
    // The "lines" entry needs the raw string delimiter json, because its formula sin(x) is
    // followed by a quote and that pair would end a plain raw string.
    const struct {
        std::string name;
        std::string json;
        // Titles of the chart and its axes, drawn as text beside the plot.
        std::vector<std::string> texts;
    } charts[] = {
        {"line", quadratic, {"x", "y"}},
        {"lines",
         R"json({"title": "Waves", "series": [{"name": "sine", "f": "sin(x)", "from": -6, "to": 6},
            {"name": "damped", "f": "e^-(x/4)^2*cos(2*x)", "from": -6, "to": 6}]})json",
         {"Waves"}},
        {"bar",
         R"({"kind": "bar", "title": "Sales", "y": "units", "series": [
            {"name": "2025", "points": [{"x": "Jan", "y": 12}, {"x": "Feb", "y": 18}, {"x": "Mar", "y": 9}]},
            {"name": "2026", "points": [{"x": "Jan", "y": 15}, {"x": "Feb", "y": 11}, {"x": "Mar", "y": 16}]}]})",
         {"Sales", "units"}},
        {"scatter",
         R"({"kind": "scatter", "x": "hours", "y": "score", "series": [{"name": "class", "points": [
            {"x": 1, "y": 52}, {"x": 2, "y": 58}, {"x": 3, "y": 61}, {"x": 4, "y": 70}, {"x": 5, "y": 68},
            {"x": 6, "y": 79}]}]})",
         {"hours", "score"}},
        {"area",
         R"({"kind": "area", "title": "Load", "series": [
            {"name": "web", "points": [{"x": 0, "y": 2}, {"x": 1, "y": 3}, {"x": 2, "y": 2.5}, {"x": 3, "y": 4}]},
            {"name": "jobs", "points": [{"x": 0, "y": 1}, {"x": 1, "y": 1.5}, {"x": 2, "y": 2}, {"x": 3, "y": 1}]}]})",
         {"Load"}},
    };
    for (const auto& chart : charts) {
        SCOPED_TRACE(chart.name);
        TestHost host(onCanvas(chartView(chart.json)), {444, 360});
        tarvik::testing::writeRender(host, "chart-" + chart.name);
        tarvik::testing::expectTextsDrawn(host, chart.texts);
        // The plot itself: its marks leave at least a line's worth of ink across it.
        host.setScale(2);
        const auto plot = host.find(kind("Canvas")).frame();
        EXPECT_GT(tarvik::testing::inkWithin(host.render(), plot, 2), plot.width * 2) << chart.name;
    }
}
