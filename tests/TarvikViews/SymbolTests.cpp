/*
 * Draws symbols into offscreen images and judges them by their dark pixels: how many there are,
 * and where their centre lies. Where ink is counted, the symbol is laid over a white view, so the
 * background adds nothing to the count. Unknown names draw no picture to measure, so their refusal
 * is checked through the exception and its message.
 */
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace tarvik::views;

namespace {

// Counts pixels of the rendered image, not points, so two counts compare only between images of
// the same size and scale. An edge pixel softened to lighter than mid-grey is left out.
int inkedPixels(const QImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y).lightness() < 128;
    }
    return inked;
}

} // namespace

TEST(Symbols, EveryNamedSymbolDrawsInkOfItsOwn)
{
    const auto names = systemImageNames();
    // With no names the loop below would pass without drawing anything.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        // 30 points at scale 2 make an image of 60 by 60 pixels, so the upper limit below is 2700
        // of 3600.
        ImageHost host(View(Color::white).overlay(SystemImage(name).font(Font::system(20))), {30, 30}, 2);
        const QImage image = host.render();
        const int inked = inkedPixels(image);
        // A glyph the icon font lacks would draw nothing; a filled box would cover the square.
        EXPECT_GT(inked, 20) << name;
        EXPECT_LT(inked, image.width() * image.height() * 3 / 4) << name;
    }
}

TEST(Symbols, OffscreenHostsRefuseANameWithoutASymbol)
{
    // The known symbol comes first, so the message has to name the child that failed, not just the
    // first one.
    View unknown = HStack({SystemImage("xmark"), SystemImage("no.such.symbol")});
    try {
        // Building and rendering are both inside the try, so the refusal may come from either
        // step.
        ImageHost host(unknown, {60, 30});
        host.render();
        FAIL() << "an unknown symbol rendered";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("no.such.symbol"), std::string::npos) << error.what();
    }
    // Nothing is rendered here: this host has to refuse while it is being built.
    EXPECT_THROW(TestHost(unknown, {60, 30}), std::invalid_argument);
    EXPECT_TRUE(hasSystemImage("xmark"));
    EXPECT_FALSE(hasSystemImage("no.such.symbol"));
    // Documents name symbols freely: theirs draw a stand-in instead.
    EXPECT_NO_THROW(ImageHost(DocumentSymbol("no.such.symbol"), {30, 30}).render());
}

TEST(Symbols, AFilledFormInksMoreThanItsOutline)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"hand.thumbsup", "hand.thumbsup.fill"},
        {"hand.thumbsdown", "hand.thumbsdown.fill"},
        {"heart", "heart.fill"},
    };
    auto ink = [](const std::string& name) {
        ImageHost host(View(Color::white).overlay(SystemImage(name).font(Font::system(20))), {30, 30}, 2);
        return inkedPixels(host.render());
    };
    // A quarter more ink is required: an outline of 200 pixels needs a filled form of more than
    // 250.
    for (const auto& [outline, filled] : pairs)
        EXPECT_GT(ink(filled), ink(outline) * 5 / 4) << outline;
    // Up and down are two glyphs, not one.
    ImageHost up(SystemImage("hand.thumbsup.fill").font(Font::system(20)), {30, 30}, 2);
    ImageHost down(SystemImage("hand.thumbsdown.fill").font(Font::system(20)), {30, 30}, 2);
    EXPECT_NE(up.render(), down.render());
}

TEST(Symbols, AGlyphSitsInTheMiddleOfItsBoxAtEverySizeAndPlace)
{
    // A dot is as wide as it is high, so its ink's centre is the glyph's.
    const struct {
        double size;
        double scale;
        double offset;
    } cases[] = {{13, 1, 0}, {13, 2, 0.3}, {22, 2, 0}, {22, 1, 0.5}, {34, 2, 7.25}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.size);
        const double side = 80;
        ImageHost host(
            View(Color::white)
                .overlay(SystemImage("circle.fill").font(Font::system(each.size)).offset(each.offset, each.offset)),
            {side, side}, each.scale);
        const QImage image = host.render();
        double sumX = 0, sumY = 0;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).lightness() < 128) {
                    // The half moves from a pixel's left edge to its centre. Ink in columns 79 and
                    // 80 then averages 80, which is the middle of 80 points at scale 2; without it
                    // the result would be 79.5.
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++inked;
                }
            }
        }
        ASSERT_GT(inked, 0);
        // Offset and side are in points and the sums in pixels: 13 points at scale 2 with offset
        // 0.3 gives (40 + 0.3) * 2 = 80.6. The tolerance of one scale is one point.
        const double middle = (side / 2 + each.offset) * each.scale;
        EXPECT_NEAR(sumX / inked, middle, each.scale);
        EXPECT_NEAR(sumY / inked, middle, each.scale);
    }
    // One glyph at two sizes is shaped at each.
    auto ink = [](double size) {
        ImageHost host(View(Color::white).overlay(SystemImage("circle.fill").font(Font::system(size))), {80, 80}, 2);
        return inkedPixels(host.render());
    };
    const int small = ink(13);
    // Area grows with the square of the size, (22 / 13)² or about 2.9 times, so twice leaves room
    // for soft edges.
    EXPECT_GT(ink(22), small * 2);
    // Drawing size 13 again after 22 must give the same count, so the larger glyph has not
    // replaced the smaller.
    EXPECT_EQ(ink(13), small);
}
