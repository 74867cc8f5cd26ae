// The phone-style navigation at the sizes its targets name. Each ratio is printed beside its
// target after the run.
//
// Search: one keystroke in the sidebar's search with 5,000 past chats and 50 projects, its frame
// included (trimming, one containment per title, pinned first, the middle's lazy rows; target
// under 8 ms), and at most 3x the same keystroke with 500 chats. First frame: the sidebar with
// 5,000 chats against 50 (target: at most 2x; rows are built only as they come into view).
//
// Drawer: one frame of a drawer drag over a screen of 2,000 lazy rows against a repaint of the
// same window with nothing changed (target: at most 1.5x, and under 8 ms at scale 2).
//
// Code and history: TarvikCodeBlock.runs of a 100 KiB source against text::graphemeCount over the
// same bytes (target: at most 3x); reading 10,000 history entries from JSON against tarvik::json's
// parse of the same bytes (target: at most 2x).

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Dialog/CodeBlock.hpp"
#include "TarvikUI/Sidebar/Drawer.hpp"
#include "TarvikUI/Sidebar/Sidebar.hpp"
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "GuiBenchMain.hpp"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace tarvik::views;

std::map<std::string, double>& sidebarRatios()
{
    static std::map<std::string, double> ratios;
    return ratios;
}

double sidebarSecondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TarvikSidebar benchSidebar(int chats)
{
    TarvikSidebar sidebar{.accountName = "Ada Lovelace", .accountSubtitle = "ada@example.com"};
    const auto ids = tarvik::Uuid::random(std::size_t(chats + 50));
    for (int project = 0; project < 50; ++project)
        sidebar.projects.emplace_back(ids[std::size_t(chats + project)], "Project " + std::to_string(project),
                                      TarvikProjectKind::app, "", std::nullopt, std::vector<TarvikProjectFile>{},
                                      "Today", project % 10 == 0);
    for (int chat = 0; chat < chats; ++chat)
        sidebar.history.emplace_back(ids[std::size_t(chat)], "Habit tracker chat number " + std::to_string(chat), "2m",
                                     chat % 97 == 0, TarvikPlatform::ios, std::nullopt);
    sidebar.onNewProject = [] {};
    sidebar.onHistoryAction = [](const TarvikHistoryEntry&, const TarvikHistoryAction&) {};
    return sidebar;
}

void BM_SidebarSearchKeystroke(benchmark::State& state)
{
    auto host = std::make_unique<TestHost>(View(benchSidebar(int(state.range(0)))), Size{330, 844});
    host->setScale(2);
    host->find(kind("TextField")).tap();
    host->render();
    const std::string keys = "habit tracker chat 1";
    std::size_t typed = 0;
    for (auto _ : state) {
        if (typed == keys.size()) {
            state.PauseTiming();
            for (std::size_t i = 0; i < typed; ++i)
                host->press(Key::deleteBackward);
            typed = 0;
            host->render();
            state.ResumeTiming();
        }
        host->type(std::string(1, keys[typed++]));
        benchmark::DoNotOptimize(host->render().constBits());
    }
}
BENCHMARK(BM_SidebarSearchKeystroke)->Arg(500)->Arg(5'000)->Unit(benchmark::kMillisecond);

void BM_SidebarFirstFrame(benchmark::State& state)
{
    const TarvikSidebar sidebar = benchSidebar(int(state.range(0)));
    for (auto _ : state) {
        ImageHost host(View(sidebar), {330, 844}, 2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_SidebarFirstFrame)->Arg(50)->Arg(5'000)->Unit(benchmark::kMillisecond);

struct BenchDrawerScreen {
    View body(ViewContext&) const
    {
        return ScrollView(LazyVStack({ForEachIndexed(
            2000, [](std::size_t row) { return std::to_string(row); },
            [](std::size_t row) { return View(Text("Row " + std::to_string(row)).padding(12)); })}));
    }
};

struct BenchDrawer {
    View body(ViewContext& context) const
    {
        const auto open = context.state<bool>("open", false);
        return TarvikDrawer(
            open, [] { return View(BenchDrawerScreen{}); }, [] { return View(benchSidebar(50)); });
    }
};

// Each iteration one move of a drag that goes back and forth across the edge strip's reach.
void BM_DrawerDragFrame(benchmark::State& state)
{
    const bool dragging = state.range(0) == 1;
    TestHost host(View(BenchDrawer{}), {390, 844});
    host.setScale(2);
    host.render();
    double x = 10;
    double step = 3;
    if (dragging)
        host.pointerDown({x, 400});
    for (auto _ : state) {
        if (dragging) {
            x += step;
            if (x > 150 || x < 20)
                step = -step;
            host.advance(1.0 / 60);
            host.pointerDrag({x, 400});
        } else {
            host.advance(1.0 / 60);
        }
        benchmark::DoNotOptimize(host.render().constBits());
    }
}
BENCHMARK(BM_DrawerDragFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CodeBlockRuns(benchmark::State& state)
{
    std::string source;
    for (int line = 0; source.size() < 100 * 1024; ++line)
        source += "    let value" + std::to_string(line) + " = \"text\" + String(" + std::to_string(line) + ") // n\n";
    double coloured = 0, counted = 0;
    for (auto _ : state) {
        coloured += sidebarSecondsOf([&] { benchmark::DoNotOptimize(TarvikCodeBlock::runs(source).size()); });
        counted += sidebarSecondsOf([&] { benchmark::DoNotOptimize(tarvik::text::graphemeCount(source)); });
    }
    state.counters["vs_graphemes"] = coloured / counted;
    sidebarRatios()["BM_CodeBlockRuns"] = coloured / counted;
}
BENCHMARK(BM_CodeBlockRuns)->Unit(benchmark::kMillisecond);

void BM_HistoryEntriesFromJson(benchmark::State& state)
{
    tarvik::json::Value entries = tarvik::json::Value::array();
    for (const TarvikHistoryEntry& entry : benchSidebar(10'000).history)
        entries.push_back(tarvik::json::encode(entry));
    const std::string text = tarvik::json::dump(entries);
    double read = 0, parsed = 0;
    for (auto _ : state) {
        read += sidebarSecondsOf([&] {
            const auto value = tarvik::json::parse(text);
            std::size_t count = 0;
            for (const auto& item : value)
                count += tarvik::json::decode<TarvikHistoryEntry>(item).title.size();
            benchmark::DoNotOptimize(count);
        });
        parsed += sidebarSecondsOf([&] { benchmark::DoNotOptimize(tarvik::json::parse(text).size()); });
    }
    state.counters["vs_parse"] = read / parsed;
    sidebarRatios()["BM_HistoryEntriesFromJson"] = read / parsed;
}
BENCHMARK(BM_HistoryEntriesFromJson)->Unit(benchmark::kMillisecond);

void printSidebarRatio(const BenchmarkTimes& times, const char* what, const std::string& slow, const std::string& fast,
                       double target)
{
    if (times.contains(slow) && times.contains(fast))
        std::printf("%s: %.2fx (target at most %.1fx)\n", what, times.at(slow) / times.at(fast), target);
}

void printKeptRatio(const char* what, const std::string& benchmark, const char* against, double target)
{
    if (const auto found = sidebarRatios().find(benchmark); found != sidebarRatios().end())
        std::printf("%s: %.2fx %s (target at most %.0fx)\n", what, found->second, against, target);
}

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printFrameTarget(times, "BM_SidebarSearchKeystroke/5000", "sidebar search keystroke, 5,000 chats", 8);
        printSidebarRatio(times, "search keystroke, 5,000 / 500 chats", "BM_SidebarSearchKeystroke/5000",
                          "BM_SidebarSearchKeystroke/500", 3);
        printSidebarRatio(times, "sidebar first frame, 5,000 / 50 chats", "BM_SidebarFirstFrame/5000",
                          "BM_SidebarFirstFrame/50", 2);
        printFrameTarget(times, "BM_DrawerDragFrame/1", "drawer drag frame over 2,000 lazy rows", 8);
        printSidebarRatio(times, "drawer drag frame / unchanged repaint", "BM_DrawerDragFrame/1",
                          "BM_DrawerDragFrame/0", 1.5);
        printKeptRatio("code block runs of 100 KiB", "BM_CodeBlockRuns", "text::graphemeCount", 3);
        printKeptRatio("10,000 history entries from JSON", "BM_HistoryEntriesFromJson", "json::parse", 2);
    });
}
