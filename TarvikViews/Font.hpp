#pragma once

namespace tarvik::views {

// A font by size, weight and design: the system design draws with Inter, monospaced with
// DejaVu Sans Mono; `family` names any other face (looked up by name; when it is not installed,
// the nearest installed face of the font's design stands in, and the system font for the default
// design).
struct Font {
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design { defaultDesign, monospaced, rounded, serif };

    double size = 13;
    Weight weight = Weight::regular;
    Design design = Design::defaultDesign;
    bool italic = false;
    bool monospacedDigits = false;
    const char* family = nullptr;

    static constexpr Font system(double size, Weight weight = Weight::regular, Design design = Design::defaultDesign)
    {
        return Font{size, weight, design};
    }
    static constexpr Font custom(const char* family, double size)
    {
        Font font{size};
        font.family = family;
        return font;
    }
    // The platform's default body font.
    static constexpr Font body() { return Font{13}; }

    constexpr Font withWeight(Weight chosen) const
    {
        Font font = *this;
        font.weight = chosen;
        return font;
    }
    constexpr Font bold() const { return withWeight(Weight::bold); }
    constexpr Font italicised() const
    {
        Font font = *this;
        font.italic = true;
        return font;
    }
    constexpr Font monospacedDigit() const
    {
        Font font = *this;
        font.monospacedDigits = true;
        return font;
    }
    friend bool operator==(const Font&, const Font&) = default;
};

} // namespace tarvik::views
