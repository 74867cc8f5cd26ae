// The readers and first frames behind the tool viewers, at the sizes their targets name. Each
// ratio is printed beside its target after the run.
//
// Flowchart: TarvikMermaid.parse and TarvikDiagramLayout of a 500-node, 1,000-edge flowchart (a
// labelled chain with one edge more per node), once acyclic and once with every node on one cycle,
// against text::lines over the same text (target: at most 20x, and the cycle at most 10x the acyclic
// case); the diagram view's first frame of it (target: under 16 ms).
//
// Code: TarvikCodeLine.runs over every line of a 10,000-line Swift file against
// text::graphemeCount over the same bytes (target: at most 4x); the code view's first frame of a
// 100-line and of a 10,000-line file (target: at most 2x), and one scroll step through the long
// one (target: under 8 ms).
//
// Deck: TarvikSlideParser.slides over a 1,000-slide deck against text::lines over it (target: at
// most 3x); the slides view's first frame of it against that of a 3-slide deck (target: at most 2x).
//
// Markdown and typewriter: the first frame of a 100,000-line markdown artifact drawn with limit 400
// against that of a 400-line one (target: at most 2x); one 14 ms step of the typewriter over a
// 10,000-character text, its frame included (target: under 1 ms).
//
// First frames are drawn off screen at scale 2.

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/SourceFile.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/Tools/CodeView.hpp"
#include "TarvikUI/Tools/DiagramLayout.hpp"
#include "TarvikUI/Tools/DiagramView.hpp"
#include "TarvikUI/Tools/MarkdownText.hpp"
#include "TarvikUI/Tools/Mermaid.hpp"
#include "TarvikUI/Tools/SlideParser.hpp"
#include "TarvikUI/Tools/SlidesView.hpp"
#include "TarvikUI/Tools/TypewriterText.hpp"
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include "GuiBenchMain.hpp"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int flowchartNodes = 500;

// A chain of `nodes` labelled nodes with one edge more from each: 2 x (nodes - 1) edges, and one
// more closing the chain into a cycle.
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

std::string deck(int slides)
{
    std::string text;
    for (int i = 0; i < slides; ++i) {
        text += "## Slide " + std::to_string(i + 1) + ": Quarter " + std::to_string(i % 4 + 1) + " review\n";
        text += "- Revenue grew **12%** over the quarter\n- Costs held at the plan\n- Next: hire two engineers\n\n";
    }
    return text;
}

std::string markdown(int lines)
{
    const char* samples[] = {
        "# Release notes",
        "Every habit now keeps its **streak** across devices.",
        "- Faster sync on a slow network",
        "1. Open the app and sign in",
        "---",
        "## Fixes",
        "A reminder set for *midnight* now fires once.",
        "",
    };
    std::string text;
    for (int i = 0; i < lines; ++i)
        (text += samples[i % 8]) += "\n";
    return text;
}

// The ratios against plain text walks, by benchmark, from each one's last run.
std::map<std::string, double>& measuredRatios()
{
    static std::map<std::string, double> ratios;
    return ratios;
}

void keepRatio(benchmark::State& state, const std::string& benchmark, const char* name, double ratio)
{
    state.counters[name] = ratio;
    measuredRatios()[benchmark] = ratio;
}

void printMeasuredRatio(const char* what, const std::string& benchmark, const char* against, double target)
{
    if (const auto found = measuredRatios().find(benchmark); found != measuredRatios().end())
        std::printf("%s: %.2fx %s (target at most %.0fx)\n", what, found->second, against, target);
}

double secondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double linesSeconds(const std::string& text)
{
    return secondsOf([&] {
        std::size_t count = 0;
        for (const std::string_view line : tarvik::text::lines(text))
            count += line.size();
        benchmark::DoNotOptimize(count);
    });
}

TarvikResolvedTheme diagramTheme()
{
    TarvikTheme theme;
    theme.accent = "4F5BD5";
    return TarvikResolvedTheme(theme);
}

void flowchartBench(benchmark::State& state, const std::string& benchmark, bool cyclic)
{
    const std::string text = flowchart(flowchartNodes, cyclic);
    // The application has drawn frames before a flowchart arrives, and freeing a frame's image
    // raises the point at which the C library hands freed memory back to the system. A process
    // that never drew hands back the few hundred kilobytes of every parse, and the shootdown of
    // other threads' page tables that this costs would be measured instead of the parse.
    tarvik::views::ImageHost(tarvik::views::View(TarvikDiagramView(*TarvikMermaid::parse(text), diagramTheme())),
                             {390, 360}, 2)
        .render();
    double laidOut = 0, lines = 0;
    for (auto _ : state) {
        laidOut += secondsOf([&] {
            const auto diagram = TarvikMermaid::parse(text);
            benchmark::DoNotOptimize(TarvikDiagramLayout(*diagram).size());
        });
        lines += linesSeconds(text);
    }
    const auto diagram = TarvikMermaid::parse(text);
    state.counters["nodes"] = double(diagram->nodes.size());
    state.counters["edges"] = double(diagram->edges.size());
    keepRatio(state, benchmark, "vs_lines", laidOut / lines);
}

void BM_FlowchartParseAndLayout(benchmark::State& state)
{
    flowchartBench(state, "BM_FlowchartParseAndLayout", false);
}
BENCHMARK(BM_FlowchartParseAndLayout)->Unit(benchmark::kMicrosecond);

void BM_FlowchartParseAndLayoutWithCycle(benchmark::State& state)
{
    flowchartBench(state, "BM_FlowchartParseAndLayoutWithCycle", true);
}
BENCHMARK(BM_FlowchartParseAndLayoutWithCycle)->Unit(benchmark::kMicrosecond);

void BM_DiagramViewFirstFrame(benchmark::State& state)
{
    const auto diagram = TarvikMermaid::parse(flowchart(flowchartNodes, false));
    const TarvikResolvedTheme theme = diagramTheme();
    for (auto _ : state) {
        tarvik::views::ImageHost host(tarvik::views::View(TarvikDiagramView(*diagram, theme)), {390, 360}, 2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_DiagramViewFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TokenizeFile(benchmark::State& state)
{
    const std::string text = swiftFile(10'000);
    const TarvikSourceLanguage swift(TarvikSourceLanguage::Case::swift);
    // The view cuts its file into lines once, when it is made.
    const TarvikCodeView::Lines lines = TarvikCodeView::lines(text);
    double tokenized = 0, counted = 0;
    for (auto _ : state) {
        tokenized += secondsOf([&] {
            std::size_t runs = 0;
            for (const std::string_view line : lines.lines)
                runs += TarvikCodeLine::runs(line, swift).size();
            benchmark::DoNotOptimize(runs);
        });
        counted += secondsOf([&] { benchmark::DoNotOptimize(tarvik::text::graphemeCount(text)); });
    }
    keepRatio(state, "BM_TokenizeFile", "vs_graphemes", tokenized / counted);
}
BENCHMARK(BM_TokenizeFile)->Unit(benchmark::kMicrosecond);

void BM_CodeViewFirstFrame(benchmark::State& state)
{
    const TarvikSourceFile file("Sources/Rows.swift", swiftFile(int(state.range(0))));
    for (auto _ : state) {
        tarvik::views::ImageHost host(tarvik::views::View(TarvikCodeView(file)), {390, 700}, 2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_CodeViewFirstFrame)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_CodeViewScrollStep(benchmark::State& state)
{
    const TarvikSourceFile file("Sources/Rows.swift", swiftFile(10'000));
    std::unique_ptr<tarvik::views::TestHost> host;
    const auto fresh = [&] {
        host.reset();
        host = std::make_unique<tarvik::views::TestHost>(tarvik::views::View(TarvikCodeView(file)),
                                                         tarvik::views::Size{390, 700});
        host->setScale(2);
        host->render();
    };
    fresh();
    int steps = 0;
    for (auto _ : state) {
        // A step is five lines; well before the end the view starts again from the top.
        if (++steps % 1000 == 0) {
            state.PauseTiming();
            fresh();
            state.ResumeTiming();
        }
        host->scroll({195, 400}, 0, 80);
        benchmark::DoNotOptimize(host->render().constBits());
    }
}
BENCHMARK(BM_CodeViewScrollStep)->Unit(benchmark::kMillisecond);

void BM_DeckParse(benchmark::State& state)
{
    const std::string text = deck(1000);
    double parsed = 0, lines = 0;
    for (auto _ : state) {
        parsed += secondsOf([&] { benchmark::DoNotOptimize(TarvikSlideParser::slides(text).size()); });
        lines += linesSeconds(text);
    }
    keepRatio(state, "BM_DeckParse", "vs_lines", parsed / lines);
}
BENCHMARK(BM_DeckParse)->Unit(benchmark::kMicrosecond);

void BM_SlidesViewFirstFrame(benchmark::State& state)
{
    const std::vector<TarvikSlide> slides = TarvikSlideParser::slides(deck(int(state.range(0))));
    for (auto _ : state) {
        // The card hands the view the slides it read, as this hands it a copy made untimed.
        state.PauseTiming();
        std::vector<TarvikSlide> read = slides;
        state.ResumeTiming();
        tarvik::views::ImageHost host(tarvik::views::View(TarvikSlidesView(std::move(read), "")), {390, 300}, 2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_SlidesViewFirstFrame)->Arg(3)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MarkdownFirstFrame(benchmark::State& state)
{
    const std::string text = markdown(int(state.range(0)));
    for (auto _ : state) {
        tarvik::views::ImageHost host(tarvik::views::View(TarvikMarkdownText(text, 400)), {390, 700}, 2);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_MarkdownFirstFrame)->Arg(400)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_TypewriterStep(benchmark::State& state)
{
    std::string text;
    while (text.size() < 10'000)
        text += "The agent writes a sentence of plain words, ";
    text.resize(10'000);
    // A little over one step, so that every advance takes exactly one.
    constexpr double oneStep = TarvikTypewriterText::stepSeconds + 0.0001;
    std::unique_ptr<tarvik::views::TestHost> host;
    const auto fresh = [&] {
        host.reset();
        // In a scrolled column, as a thought row or a message shows it: the text is never cut to
        // the screen's height.
        host = std::make_unique<tarvik::views::TestHost>(
            tarvik::views::ScrollView(tarvik::views::View(TarvikTypewriterText(text, false))),
            tarvik::views::Size{390, 844});
        host->render();
    };
    fresh();
    int steps = 0;
    for (auto _ : state) {
        // 12 characters a step: the whole text shows after about 830 steps.
        if (++steps % 800 == 0) {
            state.PauseTiming();
            fresh();
            state.ResumeTiming();
        }
        host->advance(oneStep);
    }
}
BENCHMARK(BM_TypewriterStep)->Unit(benchmark::kMillisecond);

void printRatio(const BenchmarkTimes& times, const char* what, const std::string& slow, const std::string& fast,
                double target)
{
    if (times.contains(slow) && times.contains(fast))
        std::printf("%s: %.2fx (target at most %.0fx)\n", what, times.at(slow) / times.at(fast), target);
}

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printMeasuredRatio("flowchart parse and layout, 500 nodes and 1,000 edges", "BM_FlowchartParseAndLayout",
                           "text::lines", 20);
        printMeasuredRatio("the same with one 500-node cycle", "BM_FlowchartParseAndLayoutWithCycle", "text::lines",
                           200);
        printRatio(times, "flowchart with a 500-node cycle / acyclic", "BM_FlowchartParseAndLayoutWithCycle",
                   "BM_FlowchartParseAndLayout", 10);
        printFrameTarget(times, "BM_DiagramViewFirstFrame", "diagram view first frame, 500 nodes", 16);
        printRatio(times, "code view first frame, 10,000 / 100 lines", "BM_CodeViewFirstFrame/10000",
                   "BM_CodeViewFirstFrame/100", 2);
        printMeasuredRatio("tokenizing 10,000 lines", "BM_TokenizeFile", "text::graphemeCount", 4);
        printFrameTarget(times, "BM_CodeViewScrollStep", "code view scroll step, 10,000 lines", 8);
        printMeasuredRatio("deck parse, 1,000 slides", "BM_DeckParse", "text::lines", 3);
        printRatio(times, "slides view first frame, 1,000 / 3 slides", "BM_SlidesViewFirstFrame/1000",
                   "BM_SlidesViewFirstFrame/3", 2);
        printRatio(times, "markdown first frame at limit 400, 100,000 / 400 lines", "BM_MarkdownFirstFrame/100000",
                   "BM_MarkdownFirstFrame/400", 2);
        printFrameTarget(times, "BM_TypewriterStep", "typewriter step over 10,000 characters", 1);
    });
}
