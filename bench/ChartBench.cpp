// A chart redraws while a slider moves, so its functions are compiled once per drawing and then
// evaluated at 201 positions: compiling, sampling, a whole chart read, and one slider move's worth
// of resampling for a chart of four function series.

#include "TarvikMacApp/OrbChart/OrbChartCurve.hpp"
#include "TarvikMacApp/OrbChart/OrbChartView.hpp"

#include <benchmark/benchmark.h>

namespace {

const char* const waveExpression = "a*e^-(x/4)^2*cos(b*x) + c*sqrt(abs(x)) - round(x)/10";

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
    const TarvikOrbChart::Curve curve(waveExpression);
    const TarvikOrbChart::Values values{{"a", 1}, {"b", 2}, {"c", 0.5}};
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikOrbChart::sample(curve, -6, 6, values));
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
    const TarvikOrbChartView view{TarvikOrbChart::spec(fourSeriesChart), 220, {}, {}};
    TarvikOrbChart::Values values{{"a", 1}, {"b", 2}, {"c", 0.5}};
    for (auto _ : state) {
        values["c"] += 0.01;
        const auto drawn = view.drawn(values);
        benchmark::DoNotOptimize(TarvikOrbChartView::settledRange(drawn));
    }
}
BENCHMARK(BM_SliderMoveResamplesFourSeries)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
