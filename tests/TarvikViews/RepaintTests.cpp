#include "TarvikViews/Internal/Drawing/DisplayList.hpp"
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Presentation/SceneRenderer.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tarvik::views;

namespace {

struct RowModel {
    int id = 0;
    Tracked<std::string> text;
    Tracked<Color> color{Color::hex(0x2a6df4)};
};

struct Board {
    std::vector<std::unique_ptr<RowModel>> storage;
    Tracked<std::vector<RowModel*>> rows;
    Tracked<double> fade{1};
    // Read by the board's own body: a change makes every row be given again, unchanged.
    Tracked<std::string> title{"Board"};

    Board()
    {
        std::vector<RowModel*> shown;
        for (int i = 0; i < 12; ++i) {
            storage.push_back(std::make_unique<RowModel>());
            storage.back()->id = i;
            storage.back()->text = "Row " + std::to_string(i) + " of the board";
            shown.push_back(storage.back().get());
        }
        rows = shown;
    }
};

// A shadowed row (the shadow spreads beyond its frame); row 2 fades with the board.
struct RowView {
    RowModel* row;
    const Tracked<double>* fade;
    View body() const
    {
        return HStack({.spacing = 8}, {Circle().fill(row->color.get()).frame({.width = 12, .height = 12}),
                                       Text(row->text.get()), Spacer()})
            .padding(8)
            .background(RoundedRectangle(8).fill(Color::grey(0.95)))
            .shadow(Color::black.opacity(0.4), 4, 0, 3)
            .opacity(row->id == 2 ? fade->get() : 1);
    }
};

struct BoardView {
    Board* board;
    View body() const
    {
        const Tracked<double>* fade = &board->fade;
        return VStack({.spacing = 0}, {Text(board->title.get()).frame({.height = 20}),
                                       ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 10},
                                                         {ForEach(
                                                             board->rows.get(), [](RowModel* r) { return r->id; },
                                                             [fade](RowModel* r) -> View {
                                                                 return RowView{r, fade};
                                                             })})
                                                      .padding(12))})
            .background(Color::white);
    }
};

QImage fullRender(TestHost& host)
{
    QImage image(host.render().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintGraph(host.graph(), painter, host.scale());
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

struct Change {
    const char* name;
    std::function<void(Board&, TestHost&)> apply;
};

const std::vector<Change> changes = {
    {"colour", [](Board& b, TestHost&) { b.storage[3]->color = Color::red; }},
    {"text", [](Board& b, TestHost&) { b.storage[3]->text = "Row 3, now longer than it was before"; }},
    {"removal of a row",
     [](Board& b, TestHost&) {
         auto rows = b.rows.get();
         rows.erase(rows.begin() + 1);
         b.rows = rows;
     }},
    {"title above the rows", [](Board& b, TestHost&) { b.title = "Board, renamed"; }},
    {"scroll offset", [](Board&, TestHost& host) { host.find(text("Row 0 of the board")).scroll(0, 37); }},
    {"animated opacity step",
     [](Board& b, TestHost& host) {
         withAnimation(Animation::linear(1), [&] { b.fade = 0.2; });
         host.advance(0.4);
     }},
};

} // namespace

TEST(Repaint, ARepaintOfWhatChangedMatchesAFullRender)
{
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Board board;
        TestHost host(BoardView{&board}, {320, 260});
        host.setScale(2);
        QImage before = host.render().copy();
        change.apply(board, host);
        QImage repainted = host.render();
        EXPECT_GT(differingPixels(repainted, before), 0);
        EXPECT_EQ(differingPixels(repainted, fullRender(host)), 0);
    }
}

namespace {

// A long lazy list over a background, the way a searchable list sits in a window.
struct LongList {
    std::function<View(View)> backdrop;
    View body() const
    {
        std::vector<int> rows;
        for (int i = 0; i < 400; ++i)
            rows.push_back(i);
        return backdrop(ScrollView(
            LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                       {ForEach(
                           rows, [](int i) { return i; },
                           [](int i) -> View {
                               return HStack({Circle().fill(Color::hex(0x2a6df4)).frame({.width = 10, .height = 10}),
                                              Text("Person " + std::to_string(i)), Spacer()})
                                   .padding(EdgeInsets{6, 14, 6, 14});
                           })})));
    }
};

struct Backdrop {
    const char* name;
    std::function<View(View)> apply;
};

} // namespace

// Rows over an opaque background are painted without clearing first; rows over anything that
// lets the previous frame show through must still be cleared.
TEST(Repaint, AListScrolledByAScreenMatchesAFullRender)
{
    const std::vector<Backdrop> backdrops = {
        {"opaque colour", [](View list) { return list.background(Color::white); }},
        {"no background", [](View list) { return list; }},
        {"translucent colour", [](View list) { return list.background(Color::white.opacity(0.5)); }},
        {"opaque colour short of the edges", [](View list) { return list.background(Color::white).padding(3.3); }},
        {"opaque colour faded", [](View list) { return list.background(Color::white).opacity(0.9); }},
        {"opaque rounded rectangle",
         [](View list) { return list.background(RoundedRectangle(20).fill(Color::white)); }},
    };
    for (const Backdrop& backdrop : backdrops) {
        SCOPED_TRACE(backdrop.name);
        TestHost host(LongList{backdrop.apply}, {240, 300});
        host.setScale(2);
        QImage before = host.render().copy();
        host.scroll({120, 150}, 0, 290);
        QImage scrolled = host.render();
        EXPECT_GT(differingPixels(scrolled, before), 0);
        EXPECT_EQ(differingPixels(scrolled, fullRender(host)), 0);
    }
}

TEST(Repaint, OnlyWhatChangedIsRepainted)
{
    Board board;
    TestHost host(BoardView{&board}, {320, 260});
    detail::SceneRenderer renderer;
    QImage image(640, 520, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(renderer.render(host.graph(), image, 2), image.rect());
    EXPECT_TRUE(renderer.render(host.graph(), image, 2).isEmpty());

    Rect row = host.find(text("Row 3 of the board")).frame();
    board.storage[3]->color = Color::red;
    host.frame();
    QRect dirty = renderer.render(host.graph(), image, 2);
    EXPECT_TRUE(dirty.contains(QPoint(int(row.midX() * 2), int(row.midY() * 2))));
    EXPECT_LT(dirty.height(), image.height() / 3); // the row and its shadow, not the list

    host.find(text("Row 0 of the board")).scroll(0, 20);
    EXPECT_GT(renderer.render(host.graph(), image, 2).height(), image.height() * 3 / 4);
}

// Rows given again exactly as they were draw what they drew: a change above them repaints only
// itself, however many views its body gives again.
TEST(Repaint, ViewsGivenAgainUnchangedAreNotRepainted)
{
    Board board;
    TestHost host(BoardView{&board}, {320, 260});
    detail::SceneRenderer renderer;
    QImage image(640, 520, QImage::Format_ARGB32_Premultiplied);
    renderer.render(host.graph(), image, 2);
    board.title = "Board, renamed";
    host.frame();
    const Rect title = host.find(text("Board, renamed")).frame();
    const QRect dirty = renderer.render(host.graph(), image, 2);
    EXPECT_TRUE(dirty.contains(QPoint(int(title.midX() * 2), int(title.midY() * 2))));
    EXPECT_LT(dirty.height(), image.height() / 3); // the title, not the rows below it
}

TEST(Repaint, AGlyphRunDamagesItsWholeBoundingRect)
{
    const QRawFont font = QRawFont::fromFont(detail::toQFont(Font::system(30)));
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(font.glyphIndexesForString("g8"));
    run.setPositions({{0, 0}, {20, 0}});
    detail::DisplayList list;
    {
        detail::Painter painter(list, 1);
        painter.qt().translate(40, 50);
        painter.drawGlyphRun({5, 30}, run);
    }
    ASSERT_FALSE(run.boundingRect().isEmpty());
    EXPECT_TRUE(list.bounds.contains(run.boundingRect().translated(45, 80)));
}

namespace {

// A tile as a grid repeats it: a fill and a canvas of rings, both cut to a rounded shape when
// `clipped`.
View ringTile(Color ink, double width, bool clipped)
{
    const View tile = ZStack({View(Color::grey(0.9)), Canvas([ink](GraphicsContext& drawing, Size size) {
                                  Path rings;
                                  for (double r = 6; r < 2 * size.width; r += 9)
                                      rings.addEllipse({-r, size.height - r, 2 * r, 2 * r});
                                  drawing.stroke(rings, ink, 2);
                              })})
                          .frame({.width = width, .height = 40});
    return clipped ? tile.clipShape(RoundedRectangle(10)) : tile;
}

struct TileRow {
    const Tracked<Color>* ink;
    double width = 40;
    bool clipped = true;
    View body() const
    {
        const Color shown = ink->get();
        std::vector<View> tiles;
        for (int tile = 0; tile < 4; ++tile)
            tiles.push_back(ringTile(shown, width, clipped));
        return HStack({.spacing = 10}, std::move(tiles))
            .padding(5)
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
            .background(Color::white);
    }
};

// The pixels of the tile whose left edge is `left` pixels in (tiles are 80 by 80 from y = 10).
QImage tileAt(const QImage& image, int left)
{
    return image.copy(left, 10, 80, 80);
}

int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            count += colour.red() > 200 && colour.green() < 150;
        }
    }
    return count;
}

} // namespace

// Alike tiles are drawn once and copied after: the first tile is drawn anew, the later ones come
// from what it made, and each must show the same pixels, frame after frame.
TEST(Repaint, AlikeTilesCopiedFromOneDrawnAnewShowTheSamePixels)
{
    Tracked<Color> ink{Color::hex(0x2a6df4)};
    TestHost host(TileRow{&ink}, {220, 60});
    host.setScale(2);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const QImage image = fullRender(host);
        const QImage first = tileAt(image, 10);
        QImage page(first.size(), first.format());
        page.fill(Qt::white);
        EXPECT_GT(differingPixels(first, page), 0);
        for (const int left : {110, 210, 310})
            EXPECT_EQ(differingPixels(tileAt(image, left), first), 0) << left;
    }
}

// What was kept of a drawing is never shown for another: a changed colour shows at once, and a
// tile a fraction of a pixel along is drawn where it is, not copied from one on whole pixels.
TEST(Repaint, AKeptPictureIsShownOnlyForTheSameDrawingInTheSamePlaceWithinAPixel)
{
    Tracked<Color> ink{Color::hex(0x2a6df4)};
    TestHost host(TileRow{&ink}, {220, 60});
    host.setScale(2);
    host.render();
    host.render();
    EXPECT_EQ(redPixels(host.render()), 0);
    ink = Color::red;
    const QImage repainted = host.render();
    for (const int left : {10, 110, 210, 310})
        EXPECT_GT(redPixels(tileAt(repainted, left)), 100) << left;
    EXPECT_EQ(differingPixels(repainted, fullRender(host)), 0);

    // Tiles a quarter of a point wider than whole pixels start every 100.5 pixels: the second
    // tile is half a pixel off the first, yet covers as many whole pixels.
    TestHost shifted(TileRow{&ink, 40.25, false}, {220, 60});
    shifted.setScale(2);
    shifted.render();
    const QImage image = shifted.render();
    EXPECT_GT(differingPixels(tileAt(image, 110), tileAt(image, 10)), 0);
    EXPECT_EQ(differingPixels(tileAt(image, 211), tileAt(image, 10)), 0);
}

// A kept picture whose middle is one opaque colour is copied as a fill there, and one whose middle
// is clear as nothing there; either way the frame shows what drawing the picture whole would. The
// backdrop changes colour across the shape, so a middle wrongly filled or cleared shows.
TEST(Repaint, AKeptPictureShowsItsMiddleAndWhatLiesBehindItAsDrawnWhole)
{
    const View backdrop(LinearGradient{
        {{{Color::hex(0xf4c02a), 0}, {Color::hex(0x2af4a0), 1}}}, UnitPoint::leading(), UnitPoint::trailing()});
    const struct {
        const char* name;
        View shape;
    } cases[] = {
        {"an opaque middle", RoundedRectangle(12).fill(Color::hex(0x2a6df4))},
        {"a clear middle", RoundedRectangle(4).stroke(Color::hex(0x2a6df5), 1)},
        {"a middle that changes colour down the shape",
         RoundedRectangle(12).fill(LinearGradient{{{{Color::red, 0}, {Color::blue, 1}}}})},
        {"an opaque middle with a hole above its centre",
         CustomShape([](Rect area) {
             Path path = Path::roundedRect(area, 12);
             path.addEllipse({area.x + area.width / 2 - 8, area.y + 12, 16, 12});
             return path;
         }).fill(Color::hex(0x2a6df7), FillStyle{.eoFill = true})},
        {"a see-through middle", RoundedRectangle(12).fill(Color::hex(0x2a6df6).opacity(0.5))},
    };
    for (const auto& [name, shape] : cases) {
        SCOPED_TRACE(name);
        // The first frame draws the shape whole; the second keeps its picture; the third copies it.
        std::vector<QImage> frames;
        for (int frame = 0; frame < 3; ++frame) {
            ImageHost host(ZStack({backdrop, shape.frame({.width = 120, .height = 72})}), {160, 100}, 2);
            frames.push_back(host.render());
        }
        EXPECT_EQ(differingPixels(frames[1], frames[0]), 0);
        EXPECT_EQ(differingPixels(frames[2], frames[0]), 0);
    }
}

// Rectangles on pixel edges are filled as rectangles rather than traced as paths: each keeps what
// a path fill gives under the painter's state (colour, opacity, blending, scale).
TEST(Repaint, ARectangleOnPixelEdgesFillsAsItsPathWould)
{
    struct Case {
        const char* name;
        std::function<View(View)> style;
        Color colour;
        double opacity;
        QPainter::CompositionMode composition;
    };
    const Color orange = Color::hex(0xf08a24);
    const std::vector<Case> cases = {
        {"opaque", [](View v) { return v; }, orange, 1, QPainter::CompositionMode_SourceOver},
        {"translucent colour", [](View v) { return v; }, orange.opacity(0.4), 1, QPainter::CompositionMode_SourceOver},
        {"faded", [](View v) { return v.opacity(0.5); }, orange, 0.5, QPainter::CompositionMode_SourceOver},
        {"multiplied", [](View v) { return v.blendMode(BlendMode::multiply); }, orange, 1,
         QPainter::CompositionMode_Multiply},
    };
    const QRectF square(10.5, 6, 24, 13.5);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const Color colour = each.colour;
        const View filled =
            each.style(Rectangle().fill(colour).frame({.width = square.width(), .height = square.height()}))
                .offset(square.x(), square.y());
        TestHost host(ZStack({.alignment = Alignment::topLeading}, {Color::hex(0x3070c0), filled}), {60, 40});
        host.setScale(2);
        const QImage drawn = host.render();

        QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(detail::toQColor(Color::hex(0x3070c0)));
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        painter.setOpacity(each.opacity);
        painter.setCompositionMode(each.composition);
        QPainterPath path;
        path.addRect(square);
        painter.fillPath(path, detail::toQColor(colour));
        painter.end();
        EXPECT_EQ(differingPixels(drawn, expected), 0);
    }
}

namespace {

// Four shadowed cards; the second shows a mark and a name from its model.
struct CardModel {
    Tracked<bool> marked{false};
    Tracked<std::string> name{"Card"};
};

struct ShadowedCards {
    CardModel* model;
    View body() const
    {
        std::vector<View> cards;
        for (int index = 0; index < 4; ++index) {
            const bool watched = index == 1;
            const bool marked = watched && model->marked.get();
            const std::string name = watched ? model->name.get() : "Card " + std::to_string(index);
            cards.push_back(
                HStack({.spacing = 8},
                       {Circle().fill(marked ? Color::red : Color::grey(0.8)).frame({.width = 14, .height = 14}),
                        Text(name)})
                    .padding(10)
                    .background(RoundedRectangle(10).fill(Color::white))
                    .shadow(Color::black.opacity(0.3), 6, 0, 4)
                    .id(static_cast<long long>(index)));
        }
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 14}, std::move(cards))
            .padding(16)
            .background(Color::grey(0.95));
    }
};

} // namespace

// A shadowed card's picture and shadow are kept from frame to frame. Each change inside a card (a
// mark on its face, a longer name that widens it and its shadow, each undone again) shows as a
// host drawing that state for the first time shows it.
TEST(Repaint, AKeptShadowedCardShowsEachChangeOfItsContent)
{
    const std::vector<std::pair<const char*, std::function<void(CardModel&)>>> steps = {
        {"marked", [](CardModel& card) { card.marked = true; }},
        {"renamed longer", [](CardModel& card) { card.name = "Card with a much longer name"; }},
        {"unmarked", [](CardModel& card) { card.marked = false; }},
        {"named as before", [](CardModel& card) { card.name = "Card"; }},
        {"marked again", [](CardModel& card) { card.marked = true; }},
    };
    CardModel model;
    TestHost host(ShadowedCards{&model}, {300, 260});
    host.setScale(2);
    QImage before = host.render().copy();
    for (const auto& [name, apply] : steps) {
        SCOPED_TRACE(name);
        apply(model);
        const QImage shown = host.render().copy();
        EXPECT_GT(differingPixels(shown, before), 0);
        CardModel same;
        same.marked = model.marked.get();
        same.name = model.name.get();
        TestHost first(ShadowedCards{&same}, {300, 260});
        first.setScale(2);
        EXPECT_EQ(differingPixels(shown, first.render()), 0);
        before = shown;
    }
}
