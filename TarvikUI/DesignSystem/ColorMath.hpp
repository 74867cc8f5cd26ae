#pragma once

#include <optional>
#include <string_view>

// Colour functions over the hexadecimal colour texts that app documents and design tokens carry.
struct TarvikColorMath {
    struct RGBA {
        double red = 0;
        double green = 0;
        double blue = 0;
        double alpha = 1;
        friend bool operator==(const RGBA&, const RGBA&) = default;
    };
    struct HSB {
        double hue = 0; // a fraction of a full turn
        double saturation = 0;
        double brightness = 0;
        friend bool operator==(const HSB&, const HSB&) = default;
    };

    static std::optional<RGBA> rgba(std::string_view text);
    static std::optional<HSB> components(std::string_view text);
    // Relative luminance; 0.5 for text that does not read as a colour.
    static double luminance(std::string_view text);
};
