#include "TarvikMacApp/MenuBar/MenuBarSilhouette.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using tarvik::MenuBarSilhouette;
using tarvik::RgbaPicture;

namespace {

// A picture drawn in characters: '#' opaque black, 'o' opaque white, '.' transparent.
RgbaPicture sketchedPicture(const std::vector<std::string>& rows)
{
    RgbaPicture picture{int(rows.front().size()), int(rows.size()), {}};
    for (const std::string& row : rows)
        for (const char pixel : row) {
            const std::uint8_t colour = pixel == 'o' ? 255 : 0;
            const std::uint8_t alpha = pixel == '.' ? 0 : 255;
            picture.bytes.insert(picture.bytes.end(), {colour, colour, colour, alpha});
        }
    return picture;
}

// A picture filled with one premultiplied colour.
RgbaPicture filledPicture(int width, int height, std::array<std::uint8_t, 4> rgba = {0, 0, 0, 255})
{
    RgbaPicture picture{width, height, {}};
    for (int index = 0; index < width * height; ++index)
        picture.bytes.insert(picture.bytes.end(), rgba.begin(), rgba.end());
    return picture;
}

// The silhouette's shape in the characters of `sketchedPicture`; it is black wherever it is opaque.
std::vector<std::string> sketchOf(const RgbaPicture& picture)
{
    std::vector<std::string> rows;
    for (int y = 0; y < picture.height; ++y) {
        std::string row;
        for (int x = 0; x < picture.width; ++x) {
            const auto* pixel = &picture.bytes[std::size_t(y * picture.width + x) * 4];
            EXPECT_EQ(pixel[0] | pixel[1] | pixel[2], 0) << "at " << x << "," << y;
            row += pixel[3] == 255 ? '#' : pixel[3] == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// Only discs of radius 3 lying wholly inside the picture and the ink make the body, so the edges
// stay up to the border while the corners are rounded.
TEST(MenuBarSilhouette, AFullyInkedPictureKeepsItsEdgesAndRoundsItsCorners)
{
    const auto silhouette = MenuBarSilhouette::of(filledPicture(12, 10));
    ASSERT_TRUE(silhouette);
    EXPECT_EQ(sketchOf(silhouette->picture), (std::vector<std::string>{
                                                 "...######...",
                                                 ".##########.",
                                                 ".##########.",
                                                 "############",
                                                 "############",
                                                 "############",
                                                 "############",
                                                 ".##########.",
                                                 ".##########.",
                                                 "...######...",
                                             }));
}

TEST(MenuBarSilhouette, ThinLinesAndSpecksFallAwayAndBrightPartsStayHoles)
{
    const auto silhouette = MenuBarSilhouette::of(sketchedPicture({
        "........................",
        ".##################..##.",
        ".##################..##.",
        ".##################..##.",
        ".##################..##.",
        ".##################..##.",
        ".##################..##.",
        ".########oo########..##.",
        ".########oo########..##.",
        ".##################..##.",
        ".##################..##.",
        ".##################..##.",
        ".##################..##.",
        ".##################..##.",
        ".##################.....",
        "..................#.....",
    }));
    ASSERT_TRUE(silhouette);
    // Cropped to the body alone: neither the bar on the right nor the speck below it is left.
    ASSERT_EQ(silhouette->picture.width, 18);
    ASSERT_EQ(silhouette->picture.height, 14);
    const auto sketch = sketchOf(silhouette->picture);
    EXPECT_EQ(sketch[6], "########..########");
    EXPECT_EQ(sketch[7], "########..########");
}

// A pixel is ink when it is opaque enough and its brightest channel, un-premultiplied in whole
// numbers, is dark enough; a picture without ink has no silhouette.
TEST(MenuBarSilhouette, SortsPixelsByAlphaAndBrightestChannel)
{
    const struct {
        std::array<std::uint8_t, 4> rgba;
        bool ink;
    } cases[] = {
        {{0, 0, 0, 90}, false},      {{0, 0, 0, 91}, true},     {{204, 0, 0, 255}, true}, {{0, 0, 205, 255}, false},
        {{10, 205, 10, 255}, false}, {{80, 80, 80, 100}, true}, {{81, 0, 0, 100}, false},
    };
    for (const auto& sample : cases) {
        const auto silhouette = MenuBarSilhouette::of(filledPicture(12, 10, sample.rgba));
        EXPECT_EQ(silhouette.has_value(), sample.ink) << int(sample.rgba[0]) << "," << int(sample.rgba[1]) << ","
                                                      << int(sample.rgba[2]) << " alpha " << int(sample.rgba[3]);
    }
}

// The disc's radius is a 26th of the picture's width, at least 3: a square of ink as wide as the
// disc stays, one pixel narrower it goes.
TEST(MenuBarSilhouette, TheDiscGrowsWithThePicturesWidth)
{
    const struct {
        int width;
        int radius;
    } cases[] = {{50, 3}, {103, 3}, {104, 4}, {130, 5}, {1024, 39}};
    for (const auto& sample : cases) {
        for (const int side : {2 * sample.radius + 1, 2 * sample.radius}) {
            RgbaPicture picture = filledPicture(sample.width, 2 * sample.radius + 3, {0, 0, 0, 0});
            for (int y = 1; y <= side; ++y)
                for (int x = 1; x <= side; ++x)
                    picture.bytes[std::size_t(y * sample.width + x) * 4 + 3] = 255;
            const auto silhouette = MenuBarSilhouette::of(picture);
            if (side == 2 * sample.radius) {
                EXPECT_FALSE(silhouette) << "width " << sample.width << ", side " << side;
                continue;
            }
            ASSERT_TRUE(silhouette) << "width " << sample.width;
            EXPECT_EQ(silhouette->picture.width, side) << "width " << sample.width;
            EXPECT_EQ(silhouette->picture.height, side) << "width " << sample.width;
        }
    }
}

TEST(MenuBarSilhouette, IsShownTwentyPointsHighWithItsAspectKept)
{
    const struct {
        int width;
        int height;
        double pointWidth;
    } cases[] = {{300, 200, 30}, {305, 200, 31}, {20, 40, 10}};
    for (const auto& sample : cases) {
        const auto silhouette = MenuBarSilhouette::of(filledPicture(sample.width, sample.height));
        ASSERT_TRUE(silhouette);
        EXPECT_EQ(silhouette->picture.width, sample.width);
        EXPECT_EQ(silhouette->picture.height, sample.height);
        EXPECT_EQ(silhouette->pointWidth, sample.pointWidth) << sample.width << "x" << sample.height;
    }
}
