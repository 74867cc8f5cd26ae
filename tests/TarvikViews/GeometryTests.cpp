/*
 * Tests layout readers, matched geometry and gradients by what a host finally shows. The layout
 * and animation tests mount a small screen whose body reads a Tracked value, change that value
 * from outside, and then look at the host's text, frames or rendered pixels. The gradient tests
 * render fixed views and compare colours at chosen points. Sample points are in view coordinates,
 * so the scale given to pixelAt has to be the one the picture was rendered at.
 */
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "PixelTesting.hpp"

#include <gtest/gtest.h>

#include <QImage>

using namespace tarvik::views;
using tarvik::testing::writeRender;

TEST(GeometryReader, BuildsItsContentFromTheSpaceItIsGivenAndAgainWhenItChanges)
{
    Tracked<double> width(200.0);
    struct Screen {
        Tracked<double>& width;
        View body() const
        {
            return VStack({.spacing = 0}, {Text("title"), GeometryReader([](const GeometryProxy& proxy) -> View {
                                               return Text(std::to_string(int(proxy.size.width)) + "x" +
                                                           std::to_string(int(proxy.size.height)) + " at " +
                                                           std::to_string(int(proxy.frame(CoordinateSpace::global).y)))
                                                   .id("readout");
                                           })})
                .frame({.width = width.get(), .height = 100});
        }
    };
    TestHost host(Screen{width}, {400, 300});
    Rect title = host.find(text("title")).frame();
    // The window is 400 by 300 and the stack 200 by 100, so centring puts its corner at (100,
    // 100). With no spacing the reader gets the height the title leaves: a title 20 points tall
    // would read "200x80 at 120".
    std::string expected = "200x" + std::to_string(int(100 - title.height)) + " at " +
                           std::to_string(int(title.maxY()));
    EXPECT_TRUE(host.contains(text(expected))) << host.find(id("readout")).text().value_or("");
    // The content sits at the reader's top-leading corner.
    EXPECT_DOUBLE_EQ(host.find(id("readout")).frame().x, 100);
    EXPECT_DOUBLE_EQ(host.find(id("readout")).frame().y, title.maxY());

    // The body read the width while building, so setting it has to rebuild the stack and hand the
    // reader a new size.
    width.set(300.0);
    EXPECT_TRUE(host.contains(textContaining("300x")));
}

TEST(MatchedGeometry, AViewReplacedUnderAnAnimationMovesFromTheOldPlace)
{
    Tracked<int> selected(0);
    struct Screen {
        Tracked<int>& selected;
        View body() const
        {
            Namespace tabs{"tabs"};
            std::vector<View> items;
            for (int i = 0; i < 3; ++i) {
                // Just the selected slot holds a mark, so a new selection removes one view and
                // inserts another. The shared name and namespace are what link the two.
                View mark = If(selected.get() == i,
                               Rectangle().fill(Color::blue).matchedGeometryEffect("underline", tabs).id("mark"),
                               Color::clear);
                items.push_back(mark.frame({.width = 60, .height = 4}));
            }
            return HStack({.spacing = 0}, items).animation(Animation::linear(1), selected.get());
        }
    };
    TestHost host(Screen{selected}, {180, 20});
    EXPECT_DOUBLE_EQ(host.find(id("mark")).frame().x, 0);

    selected.set(2);
    host.advance(0.5);
    // The slots are 60 wide and fill the window, so the mark travels from x 0 to 120. After 0.5 of
    // the linear second it covers 60 to 120, which contains 90 and not 150.
    QImage halfway = host.render();
    // Halfway through, the mark lies halfway between the first and the last place.
    EXPECT_EQ(tarvik::testing::pixelAt(halfway, 90, 10, 1), QColor(Qt::blue));
    EXPECT_NE(tarvik::testing::pixelAt(halfway, 150, 10, 1), QColor(Qt::blue));
    host.advance(1);
    QImage done = host.render();
    EXPECT_EQ(tarvik::testing::pixelAt(done, 150, 10, 1), QColor(Qt::blue));
    EXPECT_NE(tarvik::testing::pixelAt(done, 90, 10, 1), QColor(Qt::blue));
}

TEST(Gradients, RadialAndAngularGradientsPlaceTheirStops)
{
    const double scale = 2;
    Gradient redToBlue{{{Color::red, 0}, {Color::blue, 1}}};
    QImage radial = ImageHost(View(RadialGradient{redToBlue, UnitPoint::center(), 0, 50}), {100, 100}, scale).render();
    EXPECT_GT(tarvik::testing::pixelAt(radial, 50, 50, scale).red(), 245);
    EXPECT_GT(tarvik::testing::pixelAt(radial, 99, 50, scale).blue(), 245);     // past the end radius: the last colour
    EXPECT_NEAR(tarvik::testing::pixelAt(radial, 75, 50, scale).red(), 128, 8); // half way out: half way between

    // Clockwise from the trailing side (0 degrees) round to it again.
    QImage angular = ImageHost(View(AngularGradient{redToBlue}), {100, 100}, scale).render();
    // The first and last samples lie one point either side of the seam where the two end colours
    // meet. Between them red falls evenly from 255: a quarter turn leaves 0.75 of it, 191, and
    // three quarters leave 0.25, 64.
    EXPECT_GT(tarvik::testing::pixelAt(angular, 90, 51, scale).red(), 240);       // just after the start
    EXPECT_NEAR(tarvik::testing::pixelAt(angular, 50, 90, scale).red(), 191, 10); // a quarter turn: below
    EXPECT_NEAR(tarvik::testing::pixelAt(angular, 10, 50, scale).red(), 128, 10); // half a turn
    EXPECT_NEAR(tarvik::testing::pixelAt(angular, 50, 10, scale).red(), 64, 10);  // three quarters: above
    EXPECT_GT(tarvik::testing::pixelAt(angular, 90, 49, scale).blue(), 240);      // just before the end

    // Over half a turn, the rest of the turn keeps the last colour.
    QImage half = ImageHost(
                      View(AngularGradient{redToBlue, UnitPoint::center(), Angle::degrees(0), Angle::degrees(180)}),
                      {100, 100}, scale)
                      .render();
    // 90 of the gradient's 180 degrees is half way, red 128; 270 degrees is past its end, so the
    // blue is exact.
    EXPECT_NEAR(tarvik::testing::pixelAt(half, 50, 90, scale).red(), 128, 10);
    EXPECT_EQ(tarvik::testing::pixelAt(half, 50, 10, scale), QColor(Qt::blue));
}

TEST(Gradients, SampleRendersAtScaleTwo)
{
    double s = 120;
    Gradient glow{{{Color::white.opacity(0.22), 0}, {Color::clear, 1}}};
    auto icon = ZStack({View(LinearGradient{{{{Color::hex(0x2a6df4), 0}, {Color::hex(0x1d4fc0), 1}}},
                                            UnitPoint::topLeading(),
                                            UnitPoint::bottomTrailing()}),
                        View(RadialGradient{glow, UnitPoint{0.22, 0.18}, 0, 0.85 * s})})
                    .frame({.width = s, .height = s})
                    .clipShape(RoundedRectangle(0.2237 * s));
    auto wheel = Circle()
                     .fill(AngularGradient{
                         {{{Color::red, 0}, {Color::hex(0xffd000), 0.33}, {Color::blue, 0.66}, {Color::red, 1}}}})
                     .frame({.width = s, .height = s});
    TestHost host(HStack({icon.id("icon"), wheel.id("wheel")}).padding(16).background(Color::white), {300, 160});
    writeRender(host, "gradients");
    host.setScale(2);
    const QImage image = host.render();
    const Rect iconFrame = host.find(id("icon")).frame(), wheelFrame = host.find(id("wheel")).frame();
    // The icon is blue from corner to corner; the wheel starts red at its trailing edge and is blue
    // two thirds of the way round, below and to the left of its centre.
    const QColor iconCentre = tarvik::testing::pixelAt(image, iconFrame.midX(), iconFrame.midY(), 2);
    // Midway the blues average about 218 against a red of 35, and even the full 0.22 of white
    // keeps them over 80 apart.
    EXPECT_GT(iconCentre.blue(), iconCentre.red() + 80);
    const QColor trailing = tarvik::testing::pixelAt(image, wheelFrame.maxX() - 6, wheelFrame.midY() + 2, 2);
    EXPECT_GT(trailing.red(), trailing.blue() + 80);
    // 25 left and 43 up is about 50 of the 60-point radius and 240 degrees clockwise, 0.667 of the
    // turn, next to the blue stop at 0.66.
    const QColor blueSide = tarvik::testing::pixelAt(image, wheelFrame.midX() - 25, wheelFrame.midY() - 43, 2);
    EXPECT_GT(blueSide.blue(), blueSide.red() + 60);
    // The corner of the wheel's square lies outside the circle, so the white background shows.
    EXPECT_EQ(tarvik::testing::pixelAt(image, wheelFrame.x + 2, wheelFrame.y + 2, 2), QColor(Qt::white));
}
