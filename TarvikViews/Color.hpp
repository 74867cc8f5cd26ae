/*
 * Carries a colour as four doubles that the factories and opacity() store without clamping, so
 * keeping components within 0...1 is up to the caller.
 */
#pragma once

#include <cstdint>

namespace tarvik::views {

// An sRGB colour with straight (not premultiplied) alpha, components 0...1.
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    static constexpr Color rgb(double redValue, double greenValue, double blueValue, double alpha = 1)
    {
        return {redValue, greenValue, blueValue, alpha};
    }
    static constexpr Color grey(double level, double alpha = 1) { return {level, level, level, alpha}; }
    static constexpr Color hex(std::uint32_t rgb, double alpha = 1)
    {
        // Bits above the low 24 are ignored, so alpha comes only from the argument: 0xFF8000 gives
        // r 1, g 128/255 (about 0.502), b 0.
        return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
    }

    // Only declared here because Color is incomplete inside its own body; the constexpr
    // definitions follow the struct.
    static const Color clear, black, white, red, green, blue, gray;

    // Scales the existing alpha instead of replacing it: 0.5 applied twice to an opaque colour
    // leaves 0.25.
    constexpr Color opacity(double factor) const { return {r, g, b, a * factor}; }
    friend bool operator==(const Color&, const Color&) = default;
};
inline constexpr Color Color::clear{0, 0, 0, 0};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
inline constexpr Color Color::gray{0.56, 0.56, 0.58, 1};

} // namespace tarvik::views
