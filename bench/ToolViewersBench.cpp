// The readers behind the flowchart and code viewers.
//
// Flowchart: TarvikMermaid.parse and TarvikDiagramLayout of a 2,000-node flowchart (a labelled
// chain with one edge more per node, 3,998 edges, within the reader's bounds), once acyclic and
// once with every node on one cycle, against text::lines over the same text. "vs_lines" is parse and
// layout time over that time.
//
// Code: TarvikCodeLine.runs over every line of a 50,000-line Swift file against
// text::graphemeCount over the same bytes ("vs_graphemes"), and cutting the file into lines.
//
// First frames, drawn off screen at scale 2: the code view of a 100-line and of a 10,000-line
// file (rows are built only where visible, so the two should be close), and the diagram view of
// a 500-node flowchart.

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/AppDocument/SourceFile.hpp"
#include "TarvikUI/Tools/CodeView.hpp"
#include "TarvikUI/Tools/DiagramLayout.hpp"
#include "TarvikUI/Tools/DiagramView.hpp"
#include "TarvikUI/Tools/Mermaid.hpp"
#include "TarvikViews/ImageHost.hpp"

#include "GuiBenchMain.hpp"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

std::string flowchart(int nodes, bool cyclic)
{
    std::string text = "flowchart TD\n";
    for (int i = 0; i + 1 < nodes; ++i) {
        const std::string from = "N" + std::to_string(i);
        text += from + "[Step " + std::to_string(i) + "] -->|next| N" + std::to_string(i + 1) + "\n";
        text += from + " --> N" + std::to_string((i * 7 + 3) % nodes > i ? (i * 7 + 3) % nodes : nodes - 1) + "\n";
    }
    if (cyclic)
        text += "N" + std::to_string(nodes - 1) + " --> N0\n";
    return text;
}

std::string swiftFile(int lines)
{
    const char* samples[] = {
        "import SwiftUI",
        "struct HabitRow: View {",
        "    let habit: Habit // the row's habit",
        "    @State private var isDone = false",
        "    var body: some View { Text(\"Done: \\(habit.title)\").font(.body) }",
        "    func toggle() async throws { try await store.save(habit, done: !isDone) }",
        "}",
        "",
    };
    std::string text;
    for (int i = 0; i < lines; ++i)
        (text += samples[i % 8]) += "\n";
    return text;
}

double secondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void flowchartBench(benchmark::State& state, bool cyclic)
{
    const std::string text = flowchart(2000, cyclic);
    double laidOut = 0, lines = 0;
    for (auto _ : state) {
        laidOut += secondsOf([&] {
            const auto diagram = TarvikMermaid::parse(text);
            benchmark::DoNotOptimize(TarvikDiagramLayout(*diagram).size());
        });
        lines += secondsOf([&] {
            std::size_t count = 0;
            for (const std::string_view line : tarvik::text::lines(text))
                count += line.size();
            benchmark::DoNotOptimize(count);
        });
    }
    const auto diagram = TarvikMermaid::parse(text);
    state.counters["nodes"] = double(diagram->nodes.size());
    state.counters["edges"] = double(diagram->edges.size());
    state.counters["vs_lines"] = laidOut / lines;
}

void BM_FlowchartParseAndLayout(benchmark::State& state)
{
    flowchartBench(state, false);
}
BENCHMARK(BM_FlowchartParseAndLayout)->Unit(benchmark::kMillisecond);

void BM_FlowchartParseAndLayoutWithCycle(benchmark::State& state)
{
    flowchartBench(state, true);
}
BENCHMARK(BM_FlowchartParseAndLayoutWithCycle)->Unit(benchmark::kMillisecond);

void BM_TokenizeFile(benchmark::State& state)
{
    const std::string text = swiftFile(50'000);
    const TarvikSourceLanguage swift(TarvikSourceLanguage::Case::swift);
    double tokenized = 0, counted = 0;
    for (auto _ : state) {
        tokenized += secondsOf([&] {
            std::size_t runs = 0;
            for (const std::string_view line : TarvikCodeView::lines(text).lines)
                runs += TarvikCodeLine::runs(line, swift).size();
            benchmark::DoNotOptimize(runs);
        });
        counted += secondsOf([&] { benchmark::DoNotOptimize(tarvik::text::graphemeCount(text)); });
    }
    state.counters["vs_graphemes"] = tokenized / counted;
}
BENCHMARK(BM_TokenizeFile)->Unit(benchmark::kMillisecond);

void BM_CutFileIntoLines(benchmark::State& state)
{
    const std::string text = swiftFile(50'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikCodeView::lines(text).lines.size());
}
BENCHMARK(BM_CutFileIntoLines)->Unit(benchmark::kMillisecond);

void BM_CodeViewFirstFrame(benchmark::State& state)
{
    const TarvikSourceFile file("Sources/Rows.swift", swiftFile(int(state.range(0))));
    for (auto _ : state) {
        tarvik::views::ImageHost host(tarvik::views::View(TarvikCodeView(file)), {390, 700}, 2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_CodeViewFirstFrame)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_DiagramViewFirstFrame(benchmark::State& state)
{
    const auto diagram = TarvikMermaid::parse(flowchart(500, false));
    TarvikTheme theme;
    theme.accent = "4F5BD5";
    const TarvikResolvedTheme resolved(theme);
    for (auto _ : state) {
        tarvik::views::ImageHost host(tarvik::views::View(TarvikDiagramView(*diagram, resolved)), {390, 360}, 2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_DiagramViewFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv);
}
