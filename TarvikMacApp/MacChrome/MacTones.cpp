/*
 * Maps each tone to a grey for dark or light themes, and builds texts that take their font and
 * tone from the same settings.
 */
#include "TarvikMacApp/MacChrome/MacTones.hpp"

using tarvik::views::Color;

Color macTone(TarvikMacTone tone, const TarvikMacTheme& theme)
{
    const bool dark = theme.isDark();
    switch (tone) {
    case TarvikMacTone::primary: return Color::grey(dark ? 0.96 : 0.06);
    // Secondary and tertiary mirror around the middle: 0.62 on dark becomes 0.38 on light, and
    // 0.42 becomes 0.58.
    case TarvikMacTone::secondary: return Color::grey(dark ? 0.62 : 0.38);
    case TarvikMacTone::tertiary: return Color::grey(dark ? 0.42 : 0.58);
    case TarvikMacTone::hairline: return dark ? Color::grey(1, 0.10) : Color::grey(0, 0.08);
    }
    // Reached only by a value outside the enumeration, which is drawn as primary.
    return Color::grey(dark ? 0.96 : 0.06);
}

tarvik::views::Text macText(std::string text, const TarvikMacSettings& settings, double size,
                            tarvik::views::Font::Weight weight, TarvikMacTone tone)
{
    return tarvik::views::Text(std::move(text))
        .font(settings.font.font(size, weight))
        .foregroundColor(macTone(tone, settings.theme));
}
