// A chart redraws while a slider moves, so its functions are compiled once per drawing and then
// evaluated at 201 positions: compiling, sampling, a whole chart read, and one slider move's worth
// of resampling for a chart of four function series. Then the largest chart a reply may carry (64
// series of 10,000 points), read and drawn whole at scale 2 in each kind.

#include "TarvikMacApp/OrbChart/OrbChartCurve.hpp"
#include "TarvikMacApp/OrbChart/OrbChartView.hpp"

#include "TarvikViews/ImageHost.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

// Besides x it has three free names, a, b and c, which the sampling benchmark binds through its
// values.
const char* const waveExpression = "a*e^-(x/4)^2*cos(b*x) + c*sqrt(abs(x)) - round(x)/10";

// All four functions contain c, so moving that one parameter changes every series and none can be
// left as it was.
const char* const fourSeriesChart = R"json({"title": "Waves", "series": [
    {"name": "one", "f": "a*e^-(x/4)^2*cos(b*x) + c*sqrt(abs(x))", "from": -6, "to": 6},
    {"name": "two", "f": "a*sin(b*x) + c", "from": -6, "to": 6},
    {"name": "three", "f": "a*x^3 - b*x + c", "from": -2, "to": 2},
    {"name": "four", "f": "ln(abs(a*x) + 1) * tanh(b*x) - c", "from": -6, "to": 6}],
    "parameters": [{"name": "a", "value": 1}, {"name": "b", "value": 2}, {"name": "c", "value": 0.5}]})json";

void BM_CompileExpression(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikOrbChart::Curve(waveExpression));
}
BENCHMARK(BM_CompileExpression)->Unit(benchmark::kMicrosecond);

void BM_SampleCompiledCurve(benchmark::State& state)
{
    // Compiled once before the loop, so parsing the text is not part of the sampling time.
    const TarvikOrbChart::Curve curve(waveExpression);
    const TarvikOrbChart::Values values{{"a", 1}, {"b", 2}, {"c", 0.5}};
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikOrbChart::sample(curve, -6, 6, values));
    // Counts positions rather than curves, so the reported rate is single evaluations per second.
    state.SetItemsProcessed(state.iterations() * 201);
}
BENCHMARK(BM_SampleCompiledCurve)->Unit(benchmark::kMicrosecond);

void BM_ReadFourSeriesChart(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikOrbChart::spec(fourSeriesChart));
}
BENCHMARK(BM_ReadFourSeriesChart)->Unit(benchmark::kMicrosecond);

void BM_SliderMoveResamplesFourSeries(benchmark::State& state)
{
    // The chart text is read here, outside the timing; a slider move works on a spec that already
    // exists.
    const TarvikOrbChartView view{TarvikOrbChart::spec(fourSeriesChart), 220, {}, {}};
    TarvikOrbChart::Values values{{"a", 1}, {"b", 2}, {"c", 0.5}};
    for (auto _ : state) {
        // The value keeps growing and is never reset, so no iteration repeats the last one's
        // input: after 100 moves c has gone from 0.5 to about 1.5.
        values["c"] += 0.01;
        const auto drawn = view.drawn(values);
        // The range is worked out from the freshly drawn series, so one iteration covers
        // resampling and then fitting the axis.
        benchmark::DoNotOptimize(TarvikOrbChartView::settledRange(drawn));
    }
}
BENCHMARK(BM_SliderMoveResamplesFourSeries)->Unit(benchmark::kMicrosecond);

// Builds the JSON by hand up to the two limits. Values are reproducible and stay within 0 to 96:
// series 0 counts 0, 1, 2 and so on, series 1 counts 0, 2, 4, and both wrap at 97. The comma goes
// before each element but the first, since JSON allows none at the end.
std::string largestChart(const std::string& kind)
{
    std::string series;
    for (std::size_t seriesIndex = 0; seriesIndex < TarvikOrbChart::maximumSeries; ++seriesIndex) {
        std::string points;
        for (std::size_t pointIndex = 0; pointIndex < TarvikOrbChart::maximumPointsPerSeries; ++pointIndex)
            points += (pointIndex ? ",{\"y\":" : "{\"y\":") + std::to_string((pointIndex * (seriesIndex + 1)) % 97) +
                      "}";
        series += (seriesIndex ? ",{\"points\":[" : "{\"points\":[") + points + "]}";
    }
    return "{\"kind\":\"" + kind + "\",\"series\":[" + series + "]}";
}

// The benchmark argument indexes this array, so its order must match the name
// line_bar_scatter_area and its length the range 0 to 3.
const std::array<std::string, 4> chartKinds{"line", "bar", "scatter", "area"};

void BM_ReadLargestChart(benchmark::State& state)
{
    const std::string json = largestChart("line");
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikOrbChart::spec(json));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ReadLargestChart)->Unit(benchmark::kMillisecond);

void BM_DrawLargestChart(benchmark::State& state)
{
    // Reading has its own benchmark, so the spec is prepared before the loop and only drawing is
    // timed.
    const TarvikOrbChart::Spec spec = TarvikOrbChart::spec(
        largestChart(chartKinds[static_cast<std::size_t>(state.range(0))]));
    for (auto _ : state) {
        // A new host for each iteration means that nothing drawn earlier can be reused; the chart
        // is laid out and painted from nothing.
        tarvik::views::ImageHost host(TarvikOrbChartView{spec, 220, {}, {}}, {444, 360}, 2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_DrawLargestChart)->ArgName("line_bar_scatter_area")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv);
}
