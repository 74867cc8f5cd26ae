// A scrolling transcript of 500 mixed rows at 1240 x 800 points, scale 2: one frame after one row
// changes (rebuild, lay out, repaint what changed; target under 8 ms), and a full repaint from the
// display lists beside replaying the same final drawing with raw QPainter calls (target at most 2x).
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarvik::views;

namespace {

struct RowModel {
    int index = 0;
    Tracked<std::string> text;
    Tracked<bool> done{false};
};

struct TranscriptRow {
    RowModel* row;
    View body() const
    {
        bool done = row->done.get();
        return HStack(
                   {.alignment = VerticalAlignment::top, .spacing = 10},
                   {Circle()
                        .fill(done ? Color::hex(0x34c759) : Color::hex(0x2a6df4))
                        .frame({.width = 10, .height = 10})
                        .padding(Edge::top, 4),
                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                           {Text("Agent " + std::to_string(row->index)).font(Font::system(13, Font::Weight::semibold)),
                            Text(row->text.get()).font(Font::system(13)).foregroundStyle(Color::grey(0.25))}),
                    Spacer(),
                    SystemImage(done ? "checkmark.circle.fill" : "ellipsis")
                        .font(Font::system(14))
                        .foregroundStyle(Color::gray)})
            .padding(EdgeInsets{10, 14, 10, 14})
            .background(RoundedRectangle(12).fill(Color::grey(0.96)))
            .overlay(RoundedRectangle(12).strokeBorder(Color::grey(0.88), 1));
    }
};

struct Transcript {
    std::vector<std::unique_ptr<RowModel>>* rows;
    View body() const
    {
        std::vector<RowModel*> items;
        for (auto& r : *rows)
            items.push_back(r.get());
        return ScrollView(LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                                     {ForEach(
                                         items, [](RowModel* r) { return r->index; },
                                         [](RowModel* r) -> View { return TranscriptRow{r}; })})
                              .padding(20))
            .background(Color::white);
    }
};

std::vector<std::unique_ptr<RowModel>> makeRows()
{
    std::vector<std::unique_ptr<RowModel>> rows;
    for (int i = 0; i < 500; ++i) {
        auto r = std::make_unique<RowModel>();
        r->index = i;
        std::string text = "Row " + std::to_string(i) + ": ";
        for (int w = 0; w < 10 + (i * 7) % 40; ++w)
            text += (w % 5 == 0) ? "reviewing " : "the change ";
        r->text = text;
        rows.push_back(std::move(r));
    }
    return rows;
}

void BM_FrameAfterOneRowChanges(benchmark::State& state)
{
    auto rows = makeRows();
    ImageHost host(Transcript{&rows}, {1240, 800}, 2);
    host.render();
    int flip = 0;
    for (auto _ : state) {
        rows[3]->done = (++flip % 2) == 1;
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FrameAfterOneRowChanges)->Unit(benchmark::kMillisecond);

void BM_FullRepaintFromDisplayLists(benchmark::State& state)
{
    auto rows = makeRows();
    ImageHost host(Transcript{&rows}, {1240, 800}, 2);
    host.render();
    for (auto _ : state) {
        QImage image(2480, 1600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintGraph(host.graph(), painter, 2);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullRepaintFromDisplayLists)->Unit(benchmark::kMillisecond);

void BM_RawQPainterSamePrimitives(benchmark::State& state)
{
    auto rows = makeRows();
    ImageHost host(Transcript{&rows}, {1240, 800}, 2);
    host.render();
    // Record the final drawing calls once, then replay them as plain QPainter work.
    QPicture picture;
    {
        QPainter recorder(&picture);
        paintGraph(host.graph(), recorder, 2);
    }
    for (auto _ : state) {
        QImage image(2480, 1600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        picture.play(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RawQPainterSamePrimitives)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
