#include "TarvikViews/Internal/SceneRenderer.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tarvik::views;

namespace {

struct Item {
    int id;
    std::string text;
    Color color;
    bool operator==(const Item&) const = default;
};

struct Board {
    Tracked<std::vector<Item>> items;
    Tracked<double> fade{1};
};

// A scrolling list of shadowed rows (their shadows spread beyond their frames); row 2 fades.
struct BoardView {
    Board* board;
    View body() const {
        double fade = board->fade.get();
        return ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 10},
                                 {ForEach(board->items.get(), [](const Item& i) { return i.id; },
                                          [fade](const Item& i) -> View {
                                              return HStack({.spacing = 8},
                                                            {Circle().fill(i.color).frame({.width = 12, .height = 12}),
                                                             Text(i.text), Spacer()})
                                                  .padding(8)
                                                  .background(RoundedRectangle(8).fill(Color::grey(0.95)))
                                                  .shadow(Color::black.opacity(0.4), 4, 0, 3)
                                                  .opacity(i.id == 2 ? fade : 1);
                                          })})
                              .padding(12))
            .background(Color::white);
    }
};

std::vector<Item> startingItems() {
    std::vector<Item> items;
    for (int i = 0; i < 12; ++i) items.push_back({i, "Row " + std::to_string(i) + " of the board", Color::hex(0x2a6df4)});
    return items;
}

std::vector<Item> changed(std::vector<Item> items, const std::function<void(std::vector<Item>&)>& change) {
    change(items);
    return items;
}

QImage fullRender(TestHost& host) {
    QImage image(host.render().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintGraph(host.graph(), painter, host.scale());
    return image;
}

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

struct Change {
    const char* name;
    std::function<void(Board&, TestHost&)> apply;
};

const std::vector<Change> changes = {
    {"colour", [](Board& b, TestHost&) { b.items = changed(b.items.get(), [](auto& items) { items[3].color = Color::red; }); }},
    {"text", [](Board& b, TestHost&) {
         b.items = changed(b.items.get(), [](auto& items) { items[3].text = "Row 3, now longer than it was before"; });
     }},
    {"removal of a row", [](Board& b, TestHost&) {
         b.items = changed(b.items.get(), [](auto& items) { items.erase(items.begin() + 1); });
     }},
    {"scroll offset", [](Board&, TestHost& host) { host.find(text("Row 0 of the board")).scroll(0, 37); }},
    {"animated opacity step", [](Board& b, TestHost& host) {
         withAnimation(Animation::linear(1), [&] { b.fade = 0.2; });
         host.advance(0.4);
     }},
};

} // namespace

TEST(Repaint, ARepaintOfWhatChangedMatchesAFullRender) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Board board;
        board.items = startingItems();
        TestHost host(BoardView{&board}, {320, 260});
        host.setScale(2);
        QImage before = host.render().copy();
        change.apply(board, host);
        QImage repainted = host.render();
        EXPECT_GT(differingPixels(repainted, before), 0);
        EXPECT_EQ(differingPixels(repainted, fullRender(host)), 0);
    }
}

TEST(Repaint, OnlyWhatChangedIsRepainted) {
    Board board;
    board.items = startingItems();
    TestHost host(BoardView{&board}, {320, 260});
    detail::SceneRenderer renderer;
    QImage image(640, 520, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(renderer.render(host.graph(), image, 2), image.rect());
    EXPECT_TRUE(renderer.render(host.graph(), image, 2).isEmpty());

    Rect row = host.find(text("Row 3 of the board")).frame();
    board.items = changed(board.items.get(), [](auto& items) { items[3].color = Color::red; });
    host.frame();
    QRect dirty = renderer.render(host.graph(), image, 2);
    EXPECT_TRUE(dirty.contains(QPoint(int(row.midX() * 2), int(row.midY() * 2))));
    EXPECT_LT(dirty.height(), image.height() / 4);

    host.find(text("Row 0 of the board")).scroll(0, 20);
    EXPECT_GT(renderer.render(host.graph(), image, 2).height(), image.height() * 3 / 4);
}
