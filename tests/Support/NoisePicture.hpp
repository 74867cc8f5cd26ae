#pragma once

#include <QImage>

#include <cstdint>

namespace tarvik::testing {

// A picture of noise, which does not compress: 600 points square saves as about 1 MiB of PNG.
inline QImage noisePicture(int side = 600)
{
    QImage noise(side, side, QImage::Format_RGB32);
    std::uint32_t seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    return noise;
}

} // namespace tarvik::testing
