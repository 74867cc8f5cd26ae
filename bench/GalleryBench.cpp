// The gallery page's first frame against its eleven sections drawn one by one: reading the launch
// switches once per evaluation, not per cell, keeps the whole page near the sum of its parts.

#include "GuiBenchMain.hpp"

#include "TarvikUI/Gallery/Gallery.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>

namespace {

using namespace tarvik::views;

EnvironmentValues galleryEnvironment()
{
    return EnvironmentValues().with<TarvikGalleryArgumentsKey>({"viruviredaro", "-demoGallery"});
}

// The page in a window as tall as the page, so that every section is built and drawn.
void BM_GalleryPageFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        TestHost host(View(TarvikGalleryView{}), {390, 3400}, galleryEnvironment());
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_GalleryPageFirstFrame)->Unit(benchmark::kMillisecond);

void BM_GallerySectionsAlone(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& section : TarvikGalleryView::sections()) {
            TestHost host(View(section), {390, 1400}, galleryEnvironment());
            benchmark::DoNotOptimize(host.render());
        }
    }
}
BENCHMARK(BM_GallerySectionsAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        const auto page = times.find("BM_GalleryPageFirstFrame");
        const auto sections = times.find("BM_GallerySectionsAlone");
        if (page != times.end() && sections != times.end() && sections->second > 0)
            std::printf("gallery page first frame against its eleven sections alone: %.2fx (target at most 1.5x)\n",
                        page->second / sections->second);
    });
}
