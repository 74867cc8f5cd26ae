// A 1 MB reply of mixed blocks (paragraphs with inline styles and formulas, lists, code, tables,
// display formulas). The headline is the fair comparison with cmark-gfm parsing the same text
// with its table extension: both read blocks and inlines (target: at most half cmark-gfm's time).
// Beside it: the reading without formulas and the inline markdown alone (what cmark-gfm does too),
// the block reading alone, reading the reply and laying out its first screen, reading it and laying
// all of it out in one layout beside Qt shaping its text alone (the floor of any whole layout), one
// frame of the reply view scrolled to its middle (target: under 8 ms), and the first frame of a chat
// holding two turns as long as a message may be (target: under 50 ms). The ratios are printed after
// the run.

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbWindow/OrbTranscript.hpp"
#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/RequestLimits.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "GuiBenchMain.hpp"
#include <QFont>
#include <QImage>
#include <QTextLayout>

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

const std::string& mixedReply()
{
    static const std::string text = [] {
        std::string reply;
        for (int section = 0; reply.size() < 1'000'000; ++section) {
            const std::string number = std::to_string(section);
            reply += "## Part " + number + "\n\n";
            reply += "The **result** of step " + number + " is $x_" + number +
                     "^2 + \\frac{a}{b}$, so *each* term stays below `limit` (see "
                     "[the notes](https://example.com/notes)). It costs $5 and $10 as before.\n"
                     "A second line of the same paragraph continues the thought without a break.\n\n";
            reply += "- first point with `code`\n- second point, which runs on\n  over two lines\n"
                     "- third point\n\n";
            reply += "1. one\n2. two\n3. three\n\n";
            reply += "```python\nfor i in range(" + number + "):\n    print(i * i)\n```\n\n";
            reply += "| Name | Value | Note |\n|---|---:|---|\n| alpha | " + number +
                     " | first |\n| beta | 2 | second |\n\n";
            reply += "$$\\sum_{i=1}^{n} i^2 = \\frac{n(n+1)(2n+1)}{6}$$\n\n";
            reply += "> A quoted remark about step " + number + ".\n\n---\n\n";
        }
        return reply;
    }();
    return text;
}

void BM_ReplyBlocks(benchmark::State& state)
{
    const std::string& text = mixedReply();
    for (auto _ : state) {
        auto blocks = TarvikOrbMarkdown::blocks(text);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplyBlocks)->Unit(benchmark::kMillisecond);

void BM_CmarkGfmParse(benchmark::State& state)
{
    const std::string& text = mixedReply();
    cmark_gfm_core_extensions_ensure_registered();
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension("table"));
        cmark_parser_feed(parser, text.data(), text.size());
        cmark_node* document = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CmarkGfmParse)->Unit(benchmark::kMillisecond);

// The reply's blocks and what `read` counts in every text in them that is read inline.
template <class Read>
void readEveryText(benchmark::State& state, const Read& read)
{
    const std::string& text = mixedReply();
    for (auto _ : state) {
        std::size_t runs = 0;
        for (const auto& block : TarvikOrbMarkdown::blocks(text)) {
            for (const auto& item : block.items())
                runs += read(item);
            for (const auto& item : block.numberedItems())
                runs += read(item.text);
            for (const auto& row : block.rows())
                for (const auto& cell : row)
                    runs += read(cell);
            if (block.kind() != TarvikOrbMarkdown::Block::Kind::code)
                runs += read(block.text());
        }
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Blocks and the inline reading of every text in them, as the view does at each drawing.
void BM_ReplyBlocksAndInline(benchmark::State& state)
{
    readEveryText(state, [](const std::string& text) { return TarvikOrbMarkdown::inlineText(text).runs().size(); });
}
BENCHMARK(BM_ReplyBlocksAndInline)->Unit(benchmark::kMillisecond);

// What the reading above does that cmark-gfm's parse does not, taken away a step at a time: first
// the formulas (each text's inline markdown made into the runs a view lays out), then those runs
// too (the inline markdown read alone, the work cmark-gfm does for inlines).
void BM_ReplyBlocksAndInlineWithoutFormulas(benchmark::State& state)
{
    readEveryText(state, [](const std::string& text) { return tarvik::views::Text::markdown(text).runs().size(); });
}
BENCHMARK(BM_ReplyBlocksAndInlineWithoutFormulas)->Unit(benchmark::kMillisecond);

void BM_ReplyBlocksAndInlineMarkdownAlone(benchmark::State& state)
{
    readEveryText(state, [](const std::string& text) { return tarvik::InlineMarkdown::parse(text).size(); });
}
BENCHMARK(BM_ReplyBlocksAndInlineMarkdownAlone)->Unit(benchmark::kMillisecond);

// What showing a reply costs before its first frame: reading it into its view and laying that out.
void BM_ReplyReadAndLayout(benchmark::State& state)
{
    using namespace tarvik::views;
    for (auto _ : state) {
        TestHost host(ScrollView(View(TarvikOrbMarkdown{mixedReply(), Dad::ink}).padding(16)), {720, 900});
        host.frame();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mixedReply().size()));
}
BENCHMARK(BM_ReplyReadAndLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole reply read and laid out at once: its view stands in a host far taller than the reply (which is
// about a million points high), so that the one layout builds and places every block, as a window
// tall enough to show it all would. After the run, the last heading must be among what was laid out.
void BM_ReplyReadAndLayoutWhole(benchmark::State& state)
{
    using namespace tarvik::views;
    const std::string& text = mixedReply();
    const std::string lastHeading = [&] {
        const std::size_t at = text.rfind("## ");
        return text.substr(at + 3, text.find('\n', at) - at - 3);
    }();
    std::optional<TestHost> host;
    for (auto _ : state) {
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
        host.emplace(View(TarvikOrbMarkdown{text, Dad::ink}).padding(16), Size{720, 1e8});
        host->frame();
    }
    if (!host->contains(tarvik::views::text(lastHeading)))
        state.SkipWithError("the layout did not reach the reply's end");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplyReadAndLayoutWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor under any whole-reply layout: Qt shaping and breaking the reply's text alone, each
// block between blank lines as one paragraph at the reply's width, with no views, styles or reading.
void BM_ReplyTextShapedAlone(benchmark::State& state)
{
    const std::string& text = mixedReply();
    std::vector<QString> paragraphs;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find("\n\n", start), text.size());
        paragraphs.push_back(QString::fromUtf8(text.data() + start, static_cast<qsizetype>(end - start)));
        start = end + 2;
    }
    const QFont font;
    for (auto _ : state) {
        double height = 0;
        for (const QString& paragraph : paragraphs) {
            QTextLayout layout(paragraph, font);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(688);
                height += line.height();
            }
            layout.endLayout();
        }
        benchmark::DoNotOptimize(height);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplyTextShapedAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// The live bubble's reading while a reply streams: the text grows by one piece of 12 bytes, and
// the bubble's reader reads again only from the last blank line between blocks. The time per
// piece stays flat however long the reply has grown.
void BM_StreamedReplyReadPerPiece(benchmark::State& state)
{
    const std::string& text = mixedReply();
    const auto pieces = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t pieceSize = 12;
    for (auto _ : state) {
        TarvikOrbMarkdown::Reader reader;
        for (std::size_t piece = 0; piece < pieces; ++piece)
            reader.append(std::string_view(text).substr(piece * pieceSize, pieceSize));
        benchmark::DoNotOptimize(reader.open().data());
    }
    state.counters["per piece"] = benchmark::Counter(static_cast<double>(state.iterations() * pieces),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamedReplyReadPerPiece)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

// Opening a chat whose question and answer are each as long as a message may be: the transcript's
// first frame, which holds the window's thread.
void BM_ChatOfTwoLongestTurnsOpens(benchmark::State& state)
{
    using namespace tarvik::views;
    const auto home = std::filesystem::temp_directory_path() / ("tarvik-bench-" + tarvik::Uuid::random().string());
    ::setenv("TARVIK_HOME", home.c_str(), 1);
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    {
        auto model = TarvikMacModel::scratch();
        TarvikMacChat chat;
        chat.id = tarvik::Uuid::random();
        for (const auto author : {TarvikLinkTurn::Author::person, TarvikLinkTurn::Author::tarvik}) {
            TarvikLinkTurn turn;
            turn.id = tarvik::Uuid::random();
            turn.author = author;
            turn.text = mixedReply().substr(0, tarvik::http::maxMessageBytes);
            turn.at = tarvik::Date::fromUnix(1'700'000'000);
            chat.turns.push_back(std::move(turn));
        }
        for (auto _ : state) {
            TestHost host(View(TarvikOrbTranscript{model.get(), chat, std::nullopt}), {900, 800});
            host.frame();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
BENCHMARK(BM_ChatOfTwoLongestTurnsOpens)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplyFrameScrolledToMiddle(benchmark::State& state)
{
    using namespace tarvik::views;
    auto geometry = std::make_shared<ScrollGeometry>();
    TestHost host(ScrollView(View(TarvikOrbMarkdown{mixedReply(), Dad::ink}).padding(16))
                      .onScrollGeometryChange([geometry](const ScrollGeometry& now) { *geometry = now; }),
                  {720, 900});
    host.setScale(2);
    host.render();
    host.scroll({360, 450}, 0, (geometry->contentSize.height - geometry->containerSize.height) / 2);
    host.render();
    state.counters["reply height"] = geometry->contentSize.height;
    bool down = true;
    for (auto _ : state) {
        // A small scroll each frame, back and forth around the middle.
        host.scroll({360, 450}, 0, down ? 40 : -40);
        down = !down;
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReplyFrameScrolledToMiddle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        if (times.contains("BM_ReplyBlocksAndInline") && times.contains("BM_CmarkGfmParse"))
            std::printf("headline: blocks and inlines / cmark-gfm (both read both): %.2fx (target at most 0.5x)\n",
                        times.at("BM_ReplyBlocksAndInline") / times.at("BM_CmarkGfmParse"));
        for (const char* part : {"BM_ReplyBlocksAndInlineWithoutFormulas", "BM_ReplyBlocksAndInlineMarkdownAlone"})
            if (times.contains(part) && times.contains("BM_CmarkGfmParse"))
                std::printf("%s / cmark-gfm: %.2fx\n", part, times.at(part) / times.at("BM_CmarkGfmParse"));
        if (times.contains("BM_ReplyBlocks") && times.contains("BM_CmarkGfmParse"))
            std::printf("blocks alone / cmark-gfm's whole parse (not like for like): %.2fx\n",
                        times.at("BM_ReplyBlocks") / times.at("BM_CmarkGfmParse"));
        if (times.contains("BM_ReplyReadAndLayout/iterations:3"))
            std::printf("read and laid out: %.1f ms\n", times.at("BM_ReplyReadAndLayout/iterations:3"));
        if (times.contains("BM_ReplyReadAndLayoutWhole/iterations:3") && times.contains("BM_CmarkGfmParse"))
            std::printf("whole reply read and laid out / cmark-gfm's parse: %.2fx\n",
                        times.at("BM_ReplyReadAndLayoutWhole/iterations:3") / times.at("BM_CmarkGfmParse"));
        if (times.contains("BM_ReplyTextShapedAlone/iterations:3") && times.contains("BM_CmarkGfmParse"))
            std::printf(
                "the reply's text shaped alone by Qt (the floor of any whole layout) / cmark-gfm's parse: %.2fx\n",
                times.at("BM_ReplyTextShapedAlone/iterations:3") / times.at("BM_CmarkGfmParse"));
        printFrameTarget(times, "BM_ReplyFrameScrolledToMiddle", "frame scrolled to the middle", 8);
        if (times.contains("BM_ChatOfTwoLongestTurnsOpens/iterations:3"))
            std::printf("a chat of two longest turns opening: %.1f ms (target under 50 ms)\n",
                        times.at("BM_ChatOfTwoLongestTurnsOpens/iterations:3"));
    });
}
