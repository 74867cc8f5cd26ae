#pragma once

#include <optional>
#include <string_view>

namespace tarvik {

// A colour in the sRGB space, every component from 0 to 1; the plain value the design system
// hands to the view layer.
struct RGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    static constexpr RGBColor white() { return {1, 1, 1, 1}; }
    static constexpr RGBColor black() { return {0, 0, 0, 1}; }
    static constexpr RGBColor clear() { return {0, 0, 0, 0}; }

    // Hue as a fraction of a full turn, saturation and brightness from 0 to 1.
    static RGBColor fromHSB(double hue, double saturation, double brightness, double opacity = 1);

    // Three, six or eight hexadecimal digits, every other character skipped; nothing for any
    // other count.
    static std::optional<RGBColor> fromTarvikHex(std::string_view text);

    // Exactly six hexadecimal digits after trimming spaces and tabs and one leading "#".
    static std::optional<RGBColor> fromHex(std::string_view text);

    constexpr RGBColor withOpacity(double factor) const { return {red, green, blue, opacity * factor}; }

    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

} // namespace tarvik
