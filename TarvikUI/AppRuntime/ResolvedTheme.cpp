/*
 * Turns a theme's optional texts into a full set of colours once, in the constructor, so drawing
 * code reads plain values. Colours the theme leaves out are mostly derived from the accent's hue,
 * which keeps the palette in one family. `canvas` then paints from the stored background pair.
 */
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"

#include "TarvikUI/DesignSystem/ColorMath.hpp"
#include "TarvikUI/DesignSystem/HexColor.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace views = tarvik::views;

namespace {

// A missing text and an unreadable one both come out empty, so the caller's `value_or` covers
// both.
std::optional<views::Color> parsedColor(const std::optional<std::string>& hex)
{
    if (!hex)
        return std::nullopt;
    return tarvik::colorFromTarvikHex(*hex);
}

views::Font::Design designOf(TarvikTheme::Typeface typeface)
{
    switch (typeface) {
    case TarvikTheme::Typeface::rounded: return views::Font::Design::rounded;
    case TarvikTheme::Typeface::serif: return views::Font::Design::serif;
    case TarvikTheme::Typeface::standard: break;
    }
    return views::Font::Design::defaultDesign;
}

} // namespace

TarvikResolvedTheme::TarvikResolvedTheme(const TarvikTheme& theme)
{
    const auto accentColor = tarvik::colorFromTarvikHex(theme.accent);
    accent = accentColor.value_or(views::Color::blue);
    // An unreadable accent also needs components of its own, since the tones below are built from
    // them. With these, `accentSoft` gets saturation 0.21 and brightness 0.958.
    const auto hsb = TarvikColorMath::components(theme.accent).value_or(TarvikColorMath::HSB{0.58, 0.75, 0.85});
    const auto tone = [&](double saturation, double brightness) {
        return tarvik::colorFromHSB(hsb.hue, saturation, brightness);
    };
    accentSoft = tone(std::min(hsb.saturation * 0.28, 1.0), std::min(hsb.brightness * 0.28 + 0.72, 1.0));
    // Black goes on light accents and white on the rest, so labels stay readable on an accent
    // fill.
    onAccent = TarvikColorMath::luminance(theme.accent) > 0.62 ? views::Color::black : views::Color::white;
    if (theme.ground == TarvikTheme::Ground::night) {
        background = parsedColor(theme.background).value_or(tone(0.22, 0.09));
        backgroundTint = tone(0.30, 0.16);
        surface = parsedColor(theme.surface).value_or(tone(0.16, 0.17));
        ink = parsedColor(theme.ink).value_or(views::Color::white);
        inkSoft = parsedColor(theme.inkSoft).value_or(views::Color::white.opacity(0.62));
    } else {
        background = parsedColor(theme.background).value_or(tone(0.03, 0.995));
        backgroundTint = tone(0.085, 0.985);
        surface = parsedColor(theme.surface).value_or(views::Color::white);
        ink = parsedColor(theme.ink).value_or(tone(0.30, 0.12));
        inkSoft = parsedColor(theme.inkSoft).value_or(tone(0.16, 0.46));
    }
    corner = theme.corner.value_or(20);
    ground = theme.ground;
    design = designOf(theme.typeface);
}

// Both gradients run from the tint to the plain background and differ in where they start; a flat
// ground skips the tint.
views::View TarvikResolvedTheme::canvas() const
{
    const views::Gradient stops{{{backgroundTint, 0}, {background, 1}}};
    switch (ground) {
    case TarvikTheme::Ground::wash:
        return views::View(views::LinearGradient{stops, views::UnitPoint::top(), views::UnitPoint::bottom()});
    case TarvikTheme::Ground::night:
        return views::View(views::LinearGradient{stops, views::UnitPoint::topLeading(), views::UnitPoint::bottom()});
    case TarvikTheme::Ground::flat: break;
    }
    return views::View(background);
}

const TarvikResolvedTheme& TarvikAppThemeKey::defaultValue()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const TarvikResolvedTheme theme(TarvikTheme{.accent = std::string(TarvikTheme::defaultAccent)});
    return theme;
}
