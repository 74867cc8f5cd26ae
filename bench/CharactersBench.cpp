// The agent characters. One frame of a page of 40 characters (the eight looks at 116, 44, 36 and
// 26 points, working and bobbing) at scale 2, beside the same figures painted with QPainter straight
// into an image of the same size (target: at most 2x that, and under 8 ms). An idle frame of 200
// still characters in a scrolling list (26 points, not bobbing, not working; target under 0.2 ms:
// they ask for no frames). The first use of the roster: both resources read, seven agents scanned
// and verified (target under 20 ms).
#include "TarvikServices/Bundle/UIBundle.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tarvik::views;

namespace {

// Both page benchmarks use these two sizes, so they cover the same area: 390 × 992 points, or 780
// × 1984 pixels at scale 2. The height allows eight rows of 124; a look beyond the eighth would
// fall below the page and stop being a fair part of the comparison.
constexpr double pageWidth = 390;
constexpr double pageHeight = 8 * 124;
constexpr double frameTime = 1.0 / 60;
// A row is 116 + 44 + 36 + 26 points of figures and three gaps of 8, 246 in all, which fits the
// 390-point page.
const std::vector<double> sizes{116, 44, 36, 26};

View charactersPage()
{
    std::vector<View> rows;
    for (const auto& look : TarvikAgentPalette::sanctioned()) {
        std::vector<View> row;
        for (const double size : sizes)
            row.push_back(View(TarvikAgentPlanet{.look = look, .size = size, .working = true, .bobbing = true}));
        // The fixed height keeps rows 124 points apart whatever the figures measure; the QPainter
        // reference steps y by the same 124, so change both together.
        rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 8}, row).frame({.height = 124}));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, rows);
}

void BM_CharactersPageFrame(benchmark::State& state)
{
    // The host outlives the loop, so an iteration pays for a time step and a render, not for
    // building the page again.
    TestHost host(charactersPage(), {pageWidth, pageHeight});
    host.setScale(2);
    for (auto _ : state) {
        host.advance(frameTime);
        benchmark::DoNotOptimize(host.render());
    }
}
BENCHMARK(BM_CharactersPageFrame)->Unit(benchmark::kMillisecond);

// The same figures as plain QPainter calls: body, three accessories, eyes and mouth each.
void BM_CharactersQPainterReference(benchmark::State& state)
{
    QImage image(int(pageWidth * 2), int(pageHeight * 2), QImage::Format_ARGB32_Premultiplied);
    const auto looks = TarvikAgentPalette::sanctioned();
    double t = 0;
    for (auto _ : state) {
        // Time is counted in frames, not read from a clock, so iteration n paints the same picture
        // on a fast or a slow machine.
        t += frameTime;
        // The image is reused, and without clearing it the translucent accessories would pile up
        // over earlier frames.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        double y = 0;
        for (const auto& look : looks) {
            double x = 0;
            for (const double size : sizes) {
                painter.save();
                // Centres the figure in its row, then lifts it: at size 26 the top is at 49, less
                // a bob that runs from 0 to 5 points. It comes before the scaling, so the bob is
                // as high for small figures as for large ones.
                painter.translate(x, y + (124 - size) / 2 - 2.5 * (1 - std::cos(t)));
                // The shapes below are laid out in a square of 120 units; at size 26 the 68-unit
                // body comes out about 14.7 points wide.
                painter.scale(size / 120, size / 120);
                const auto colour = [](Color c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); };
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour(look.colors.fill));
                painter.drawEllipse(QRectF(26, 28, 68, 68));
                for (int accessory = 0; accessory < 3; ++accessory) {
                    painter.save();
                    // Turns the accessory about (60, 62), the centre of the body ellipse. Without
                    // the two translations it would swing around the corner of the square.
                    painter.translate(60, 62);
                    painter.rotate(t * 40 * (accessory + 1));
                    painter.translate(-60, -62);
                    painter.setOpacity(0.6);
                    painter.setBrush(colour(look.colors.detail));
                    painter.drawEllipse(QRectF(52.5 + accessory * 4, 8.5, 15, 15));
                    // Also puts the opacity back to 1; otherwise the eyes and mouth would be
                    // painted at 0.6.
                    painter.restore();
                }
                painter.setBrush(colour(look.colors.ink));
                painter.drawRoundedRect(QRectF(49, 56, 6, 10), 3, 3);
                painter.drawRoundedRect(QRectF(65, 56, 6, 10), 3, 3);
                QPainterPath mouth(QPointF(56, 71));
                mouth.quadTo(QPointF(60, 74.5), QPointF(64, 71));
                // The mouth is an open curve to be stroked, so the fill is switched off and a pen,
                // absent until now, is set.
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(colour(look.colors.inkSoft), 2, Qt::SolidLine, Qt::RoundCap));
                painter.drawPath(mouth);
                painter.restore();
                x += size + 8;
            }
            y += 124;
        }
        painter.end();
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_CharactersQPainterReference)->Unit(benchmark::kMillisecond);

void BM_StillCharactersIdleFrame(benchmark::State& state)
{
    std::vector<View> rows;
    const auto looks = TarvikAgentPalette::sanctioned();
    for (int index = 0; index < 200; ++index)
        rows.push_back(View(TarvikAgentPlanet{
            .look = looks[std::size_t(index) % looks.size()], .size = 26, .working = false, .bobbing = false}));
    TestHost host(ScrollView(LazyVStack(rows)), {390, 844});
    host.setScale(2);
    // Building and painting the first frame is done before timing starts. The loop then only
    // advances the clock and never renders, so it measures what still characters cost as time
    // passes.
    host.render();
    for (auto _ : state)
        host.advance(frameTime);
    // Reads 1 if a timer is still pending on the main queue after the run, and 0 if nothing has
    // asked to be woken.
    state.counters["frames asked"] = host.graph().mainQueue().nextTimerDeadline() ? 1 : 0;
}
BENCHMARK(BM_StillCharactersIdleFrame)->Unit(benchmark::kMillisecond);

void BM_RosterFirstUse(benchmark::State& state)
{
    for (auto _ : state) {
        // Both steps sit inside the loop and build is called directly, so each iteration makes its
        // own looks and roster.
        const TarvikAgentLooks looks(TarvikUIBundle::tarvikUI());
        benchmark::DoNotOptimize(TarvikAgentRoster::build(TarvikUIBundle::tarvikUI(), looks));
    }
}
BENCHMARK(BM_RosterFirstUse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printFrameTarget(times, "BM_CharactersPageFrame", "40 characters, one frame", 8);
        // A benchmark filter can leave either entry out, and at() throws on a missing key, so both
        // are checked first. With 6 ms against 4 ms the line reads 1.50x.
        if (times.contains("BM_CharactersPageFrame") && times.contains("BM_CharactersQPainterReference"))
            std::printf("against QPainter straight: %.2fx (target at most 2x)\n",
                        times.at("BM_CharactersPageFrame") / times.at("BM_CharactersQPainterReference"));
        if (const auto idle = times.find("BM_StillCharactersIdleFrame"); idle != times.end())
            std::printf("200 still characters, idle frame: %.3f ms (target under 0.2 ms)\n", idle->second);
        if (const auto roster = times.find("BM_RosterFirstUse"); roster != times.end())
            std::printf("roster first use: %.2f ms (target under 20 ms)\n", roster->second);
    });
}
