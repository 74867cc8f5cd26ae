// The versions sheet derives its rows from the whole history every time it is drawn. Learning
// which row is the last by deriving the rows again for each row would make a long history's
// drawing quadratic; one drawing derives them once, so it costs about what one derivation does.

#include "GuiBenchMain.hpp"

#include "TarvikUI/Versions/VersionsSheet.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>

namespace {

using namespace tarvik::views;

// 1,000 versions: a line of four from the first build to the current one, and every other
// version a branch off the current one, so that every version has a row of its own.
std::vector<TarvikVersion> longHistory()
{
    std::vector<TarvikVersion> versions;
    std::optional<tarvik::Uuid> parent;
    for (int index = 0; index < 1000; ++index) {
        const tarvik::Uuid id = tarvik::Uuid::random();
        versions.push_back({id, "1.0 (" + std::to_string(index + 1) + ")", "Change " + std::to_string(index), "3h",
                            parent, index == 3, std::nullopt});
        if (index < 4)
            parent = id;
    }
    return versions;
}

void BM_VersionsRowsOnce(benchmark::State& state)
{
    const auto versions = longHistory();
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikVersionsSheet::rows(versions));
}
BENCHMARK(BM_VersionsRowsOnce)->Unit(benchmark::kMicrosecond);

void BM_VersionsRowsOfOneDrawing(benchmark::State& state)
{
    const auto versions = longHistory();
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikVersionsSheet::drawing(versions));
}
BENCHMARK(BM_VersionsRowsOfOneDrawing)->Unit(benchmark::kMicrosecond);

// For scale: the sheet with all 1,000 rows laid out and drawn.
void BM_VersionsSheetFrame(benchmark::State& state)
{
    const auto versions = longHistory();
    for (auto _ : state) {
        TestHost host(View(TarvikVersionsSheet{versions, [](const TarvikVersion&) {}, [] {}}), {390, 844});
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_VersionsSheetFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        const auto once = times.find("BM_VersionsRowsOnce");
        const auto drawing = times.find("BM_VersionsRowsOfOneDrawing");
        if (once == times.end() || drawing == times.end())
            return;
        std::printf("Rows of one drawing of a 1,000-version sheet: %.2f× one derivation (target ≤ 2×)\n",
                    drawing->second / once->second);
    });
}
