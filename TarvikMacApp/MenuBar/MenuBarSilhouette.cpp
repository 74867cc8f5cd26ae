#include "TarvikMacApp/MenuBar/MenuBarSilhouette.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace tarvik {

namespace {

using SilhouetteMask = std::vector<std::uint8_t>;

constexpr int silhouetteAlphaFloor = 90;
constexpr int silhouetteInkCeiling = 204;

// The disc grows with the picture, so its outlines fall away at any size; small pictures still lose specks.
int silhouetteRadius(int width)
{
    return std::max(3, width / 26);
}

// One erosion (`keepWhenNeighbourCount`: a pixel stays when every position of the disc of `radius`
// around it lies inside the picture and in the mask) or dilation (a pixel is set when any position
// of that disc inside the picture is in the mask). The disc is taken row by row, each row counted
// at once from running counts of the mask's rows, and the scan ends as soon as the pixel is decided.
SilhouetteMask morph(const SilhouetteMask& mask, int width, int height, int radius, bool keepWhenNeighbourCount)
{
    std::vector<int> halfWidths(std::size_t(radius) + 1);
    for (int dy = 0; dy <= radius; ++dy) {
        int dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= radius * radius)
            ++dx;
        halfWidths[std::size_t(dy)] = dx;
    }
    // runningCounts[y * (width + 1) + x]: how many of the first x pixels of row y are in the mask.
    const auto stride = std::size_t(width) + 1;
    std::vector<int> runningCounts(stride * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            runningCounts[std::size_t(y) * stride + std::size_t(x) + 1] =
                runningCounts[std::size_t(y) * stride + std::size_t(x)] +
                mask[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    const auto countWithin = [&](int row, int left, int right) {
        const std::size_t start = std::size_t(row) * stride;
        return runningCounts[start + std::size_t(right) + 1] - runningCounts[start + std::size_t(left)];
    };

    SilhouetteMask result(mask.size(), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool kept = keepWhenNeighbourCount;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int row = y + dy;
                const int half = halfWidths[std::size_t(std::abs(dy))];
                if (keepWhenNeighbourCount) {
                    if (row < 0 || row >= height || x - half < 0 || x + half >= width ||
                        countWithin(row, x - half, x + half) != 2 * half + 1) {
                        kept = false;
                        break;
                    }
                } else if (row >= 0 && row < height &&
                           countWithin(row, std::max(0, x - half), std::min(width - 1, x + half)) > 0) {
                    kept = true;
                    break;
                }
            }
            result[std::size_t(y) * std::size_t(width) + std::size_t(x)] = kept ? 1 : 0;
        }
    }
    return result;
}

} // namespace

std::optional<MenuBarSilhouette> MenuBarSilhouette::of(const RgbaPicture& picture)
{
    const int width = picture.width;
    const int height = picture.height;
    if (width <= 0 || height <= 0 || picture.bytes.size() != std::size_t(width) * std::size_t(height) * 4)
        return std::nullopt;
    const std::size_t count = std::size_t(width) * std::size_t(height);

    SilhouetteMask ink(count, 0);
    SilhouetteMask bright(count, 0);
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint8_t* pixel = &picture.bytes[index * 4];
        const int alpha = pixel[3];
        if (alpha <= silhouetteAlphaFloor)
            continue;
        int brightest = 0;
        for (int channel = 0; channel < 3; ++channel)
            brightest = std::max(brightest, pixel[channel] * 255 / alpha);
        (brightest > silhouetteInkCeiling ? bright : ink)[index] = 1;
    }

    const int radius = silhouetteRadius(width);
    const SilhouetteMask body = morph(morph(ink, width, height, radius, true), width, height, radius, false);

    std::vector<std::uint8_t> shape(count * 4, 0);
    int minX = width, maxX = 0, minY = height, maxY = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (!body[index] || bright[index])
            continue;
        shape[index * 4 + 3] = 255;
        const int x = int(index % std::size_t(width));
        const int y = int(index / std::size_t(width));
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (maxX < minX)
        return std::nullopt;

    MenuBarSilhouette silhouette;
    silhouette.picture.width = maxX - minX + 1;
    silhouette.picture.height = maxY - minY + 1;
    silhouette.picture.bytes.reserve(std::size_t(silhouette.picture.width) * std::size_t(silhouette.picture.height) *
                                     4);
    for (int y = minY; y <= maxY; ++y) {
        const auto rowStart = shape.begin() +
                              std::ptrdiff_t((std::size_t(y) * std::size_t(width) + std::size_t(minX)) * 4);
        silhouette.picture.bytes.insert(silhouette.picture.bytes.end(), rowStart,
                                        rowStart + std::ptrdiff_t(silhouette.picture.width) * 4);
    }
    silhouette.pointWidth = std::round(silhouette.picture.width * pointHeight / silhouette.picture.height);
    return silhouette;
}

} // namespace tarvik
