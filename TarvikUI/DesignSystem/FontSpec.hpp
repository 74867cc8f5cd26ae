#pragma once

#include <optional>

namespace tarvik {

// A system font as the design tokens describe it: size in points, weight, design and whether
// digits are monospaced.
struct FontSpec {
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design { standard, rounded, serif, monospaced };

    double size = 17;
    std::optional<Weight> weight; // absent: the system's default weight
    Design design = Design::standard;
    bool monospacedDigits = false;

    FontSpec weighted(Weight w) const {
        FontSpec copy = *this;
        copy.weight = w;
        return copy;
    }

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

} // namespace tarvik
