/*
 * Checks that the size a Canvas context measures for a string agrees with where its pixels land.
 */
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>

#include <gtest/gtest.h>

using namespace tarvik::views;

TEST(CanvasText, MeasuresTheRoomTextTakesWhereItIsDrawn)
{
    const Font font = Font::system(10);
    // These are filled in by the drawing closure, so they can be checked only after the host has
    // rendered.
    Size measured;
    Size shorter;
    Size empty;
    // Drawn with its top-trailing corner at the measured width plus 5: the ink starts near 5.
    View canvas = Canvas([&](GraphicsContext& context, Size) {
        measured = context.measure("Wide label", font);
        shorter = context.measure("Wide", font);
        empty = context.measure("", font);
        context.draw("Wide label", {measured.width + 5, 5}, font, Color::black, UnitPoint{1, 0});
    });
    ImageHost host(View(Color::white).overlay(canvas), {120, 30}, 2);
    const QImage image = host.render();

    EXPECT_GT(measured.width, shorter.width);
    EXPECT_GT(measured.height, 10);
    EXPECT_LT(measured.height, 16);
    EXPECT_EQ(empty.width, 0);

    // Starting values outside the image make a render without ink fail below: 240 columns at scale
    // 2 give 120, nowhere near 5. Columns are halved there to turn pixels into points.
    int leftmost = image.width();
    int rightmost = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 160) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    EXPECT_NEAR(leftmost / 2.0, 5, 1.5);
    EXPECT_LE(rightmost / 2.0, measured.width + 5);
}
