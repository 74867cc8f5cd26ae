/*
 * Checks that taps land on what is drawn, through transforms, stacking order and scrolling. The
 * first two tests are tables: each case builds a view tree with a function, mounts it in a fresh
 * host and taps fixed points. Tap handlers write to locals captured by reference, which are
 * declared before the host and so outlive it. The last test keeps one scrolling host for its whole
 * table and works out most points from the frames laid out in it.
 */
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

struct Probe {
    Point point;
    bool hits;
};

// Allows each colour channel to be off by 30; QColor's own equality would be exact and would
// include alpha.
bool nearIgnoringAlpha(QColor c, QColor expected)
{
    return std::abs(c.red() - expected.red()) <= 30 && std::abs(c.green() - expected.green()) <= 30 &&
           std::abs(c.blue() - expected.blue()) <= 30;
}

} // namespace

TEST(HitTesting, TapsFollowTheShownShapeOfScaledRotatedAndOffsetViews)
{
    struct Case {
        const char* name;
        std::function<View(View)> effect;
        // Window points that tell the drawn shape from the layout frame, 100 to 200 each way. Half
        // scale about the centre covers 125 to 175, so 130 hits and 110 misses. The turned square
        // reaches 70.7 from the centre: (150, 82) hits outside the frame, while (105, 105) misses
        // inside it, its offsets 45 + 45 exceeding 70.7.
        std::vector<Probe> probes;
    };
    // A 100-point square laid out at (100, 100) in a 300-point window.
    std::vector<Case> cases = {
        {"half scale about the centre",
         [](View v) { return v.scaleEffect(0.5); },
         {{{150, 150}, true}, {{130, 130}, true}, {{110, 110}, false}, {{190, 150}, false}}},
        {"double scale",
         [](View v) { return v.scaleEffect(2); },
         {{{60, 60}, true}, {{240, 150}, true}, {{40, 150}, false}}},
        {"half scale about the top-leading corner",
         [](View v) { return v.scaleEffect(0.5, UnitPoint::topLeading()); },
         {{{120, 120}, true}, {{170, 170}, false}}},
        {"squeezed horizontally",
         [](View v) { return v.scaleEffect(0.2, 1); },
         {{{150, 190}, true}, {{120, 150}, false}}},
        {"rotated 45 degrees: a diamond",
         [](View v) { return v.rotationEffect(Angle::degrees(45)); },
         {{{150, 150}, true}, {{150, 82}, true}, {{218, 150}, true}, {{105, 105}, false}, {{195, 195}, false}}},
        {"offset", [](View v) { return v.offset(50, 0); }, {{{220, 150}, true}, {{120, 150}, false}}},
        {"scaled to nothing", [](View v) { return v.scaleEffect(0); }, {{{150, 150}, false}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        // The gesture is attached outside the effect, so it must take its hit area from the
        // transformed content.
        TestHost host(c.effect(Rectangle().frame({.width = 100, .height = 100})).onTapGesture([&] { ++taps; }),
                      {300, 300});
        for (auto [point, hits] : c.probes) {
            int before = taps;
            host.tap(point);
            EXPECT_EQ(taps > before, hits) << point.x << ", " << point.y;
        }
    }
}

TEST(HitTesting, HigherZIndexDrawsInFrontAndIsHitFirst)
{
    struct Case {
        const char* name;
        std::function<View(View red, View blue, View green)> tree;
        QColor front;
        std::string tapped;
    };
    // Squares of 40 points that all cover the centre of a 100-point window.
    std::vector<Case> cases = {
        {"declaration order without zIndex",
         [](View r, View b, View g) {
             // Hidden, the last square neither covers blue nor takes its tap.
             return ZStack({r, b, g.hidden()});
         },
         Qt::blue, "blue"},
        {"a higher zIndex comes forward",
         [](View r, View b, View g) {
             return ZStack({r.zIndex(1), b, g.hidden()});
         },
         Qt::red, "red"},
        {"ties keep declaration order",
         [](View r, View b, View g) {
             // Green is declared last but ranks below the two at 2; between those, the later one
             // wins.
             return ZStack({r.zIndex(2), b.zIndex(2), g.zIndex(1)});
         },
         Qt::blue, "blue"},
        {"zIndex seen through other modifiers",
         [](View r, View b, View g) {
             return ZStack({r.zIndex(1).padding(0).id("r"), b, g.hidden()});
         },
         Qt::red, "red"},
        {"a negative zIndex goes behind in an overlapping row",
         [](View r, View b, View) {
             // Two 40-point squares overlapping by 20 make a row from 20 to 80; red ends at 60 and
             // blue starts at 40, so x 50 lies in both.
             return HStack({.spacing = -20}, {r, b.zIndex(-1)});
         },
         Qt::red, "red"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tapped;
        // `name` is copied because the parameter is gone by the time a tap runs the handler.
        auto square = [&tapped](Color color, std::string name) {
            return View(color).frame({.width = 40, .height = 40}).onTapGesture([&tapped, name] { tapped = name; });
        };
        TestHost host(c.tree(square(Color::red, "red"), square(Color::blue, "blue"), square(Color::green, "green")),
                      {100, 100});
        EXPECT_TRUE(nearIgnoringAlpha(host.render().pixelColor(50, 50), c.front));
        host.tap({50, 50});
        EXPECT_EQ(tapped, c.tapped);
    }
}

TEST(HitTesting, ATapOnAScrolledStacksBackgroundIsTheStacksOnlyWhenNoControlInsideTakesIt)
{
    // A thread: rows 16 apart, one a button, one plain text, the stack padded and tappable as a
    // whole behind them.
    int backgroundTaps = 0;
    int buttonTaps = 0;
    std::vector<View> rows;
    // Twenty text rows of 40 and 39 gaps of 16 already come to 1424 points, far more than the
    // 400-point window, so scrolling by 500 has room.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "row" + std::to_string(i);
        rows.push_back(i % 2 == 0 ? Button([&buttonTaps] { ++buttonTaps; }, Text(name)).id(name)
                                  : Text(name).frame({.height = 40}).id(name));
    }
    TestHost host(ScrollView(LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, rows)
                                 .padding(EdgeInsets{.top = 16, .leading = 20, .bottom = 16, .trailing = 20})
                                 .contentShape(Rectangle())
                                 .onTapGesture([&backgroundTaps] { ++backgroundTaps; })),
                  {300, 400});
    struct Case {
        const char* name;
        // Evaluated at the tap, from the frames the host has then.
        std::function<Point()> where;
        int background;
        int button;
    };
    const Case cases[] = {
        {"a button in a row",
         [&] {
             return Point{host.find(id("row2")).frame().midX(), host.find(id("row2")).frame().midY()};
         },
         0, 1},
        {"text in a row",
         [&] {
             return Point{host.find(id("row3")).frame().midX(), host.find(id("row3")).frame().midY()};
         },
         1, 0},
        {"the gap between rows",
         [&] {
             // Half of the 16-point spacing below the row, the middle of the gap.
             return Point{150, host.find(id("row2")).frame().maxY() + 8};
         },
         1, 0},
        {"the padding beside the rows",
         [&] {
             // x 8 is inside the 20-point leading padding.
             return Point{8, host.find(id("row2")).frame().midY()};
         },
         1, 0},
        {"the stack's trailing side, right of a short row",
         [&] {
             return Point{280, host.find(id("row2")).frame().midY()};
         },
         1, 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The counters carry over from case to case, so both restart at zero and the expectations
        // are per tap.
        backgroundTaps = buttonTaps = 0;
        host.tap(entry.where());
        EXPECT_EQ(backgroundTaps, entry.background);
        EXPECT_EQ(buttonTaps, entry.button);
    }
    // Scrolled: the background still takes taps.
    host.find(kind("ScrollView")).scroll(0, 500);
    backgroundTaps = 0;
    host.tap({8, 200});
    EXPECT_EQ(backgroundTaps, 1);
}
