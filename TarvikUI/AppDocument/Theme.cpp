/*
 * Carries a theme from stored text to colours ready to draw. Decoding keeps the colour texts
 * unparsed, and TarvikResolvedTheme parses them later, filling gaps with tones that share the
 * accent's hue. The ground picks which set of fallbacks applies and how the canvas is painted.
 * Hashing and encoding work on the unresolved texts, so two spellings of one colour count as
 * different themes.
 */
#include "TarvikUI/AppDocument/Theme.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/AppDocument/DocumentHasher.hpp"
#include "TarvikUI/DesignSystem/ColorMath.hpp"
#include "TarvikUI/DesignSystem/HexColor.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace views = tarvik::views;

namespace {

constexpr std::string_view defaultAccent = "3B82F6";

// An absent text and an unreadable one both give nothing, so a single value_or at the call covers
// the two cases.
std::optional<views::Color> parsedColor(const std::optional<std::string>& hex)
{
    if (!hex)
        return std::nullopt;
    return tarvik::colorFromTarvikHex(*hex);
}

views::Font::Design designOf(TarvikTheme::Typeface typeface)
{
    // The standard face leaves the switch and takes the default design below.
    switch (typeface) {
    case TarvikTheme::Typeface::rounded: return views::Font::Design::rounded;
    case TarvikTheme::Typeface::serif: return views::Font::Design::serif;
    case TarvikTheme::Typeface::standard: break;
    }
    return views::Font::Design::defaultDesign;
}

} // namespace

TarvikTheme TarvikTheme::fromLegacyAccent(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> accents{{
        {"green", "2FA36B"},
        {"orange", "E8734A"},
        {"pink", "E0568C"},
        {"purple", "7C5CE0"},
        {"red", "D9483B"},
        {"teal", "2AA3A3"},
        {"indigo", "4F5BD5"},
    }};
    const std::string lowered = tarvik::text::lowercased(name);
    std::string_view accent = defaultAccent;
    // The whole lower-cased name has to equal a word: "Teal" gives 2AA3A3, while "dark teal" keeps
    // the default accent.
    for (const auto& [word, hex] : accents)
        if (word == lowered)
            accent = hex;
    return TarvikTheme{.accent = std::string(accent)};
}

void TarvikTheme::hashInto(TarvikDocumentHasher& hasher) const
{
    // The order of these calls is part of the hash. Ground and typeface go in by position, so
    // reordering their enumerators changes the hash of unchanged documents.
    hasher.addText(accent);
    for (const auto* colour : {&background, &surface, &ink, &inkSoft})
        hasher.addOptional(*colour, [&](const std::string& hex) { hasher.addText(hex); });
    hasher.addIndex(static_cast<std::size_t>(ground));
    hasher.addOptional(corner, [&](double radius) { hasher.addNumber(radius); });
    hasher.addIndex(static_cast<std::size_t>(typeface));
}

TarvikResolvedTheme::TarvikResolvedTheme(const TarvikTheme& theme)
{
    const auto accentColor = tarvik::colorFromTarvikHex(theme.accent);
    accent = accentColor.value_or(views::Color::blue);
    // The colour and its components fall back separately: an unreadable accent is drawn blue, and
    // the tones below are then derived from these fixed numbers.
    const auto hsb = TarvikColorMath::components(theme.accent).value_or(TarvikColorMath::HSB{0.58, 0.75, 0.85});
    const auto tone = [&](double saturation, double brightness) {
        return tarvik::colorFromHSB(hsb.hue, saturation, brightness);
    };
    // A pale version of the accent: saturation 0.75 and brightness 0.85 become 0.21 and 0.958. The
    // 0.72 floor keeps it light even for a black accent.
    accentSoft = tone(std::min(hsb.saturation * 0.28, 1.0), std::min(hsb.brightness * 0.28 + 0.72, 1.0));
    // Text on the accent turns black once the accent is brighter than 0.62, and is white at or
    // below that.
    onAccent = TarvikColorMath::luminance(theme.accent) > 0.62 ? views::Color::black : views::Color::white;
    // Within a branch the colours fall back one by one, so a theme may set just its ink. The tint
    // has no text of its own and follows the accent even when a background is written.
    if (theme.ground == TarvikTheme::Ground::night) {
        background = parsedColor(theme.background).value_or(tone(0.22, 0.09));
        backgroundTint = tone(0.30, 0.16);
        surface = parsedColor(theme.surface).value_or(tone(0.16, 0.17));
        ink = parsedColor(theme.ink).value_or(views::Color::white);
        inkSoft = parsedColor(theme.inkSoft).value_or(views::Color::white.opacity(0.62));
    } else {
        // Wash and flat share these light fallbacks and differ only in canvas().
        background = parsedColor(theme.background).value_or(tone(0.03, 0.995));
        backgroundTint = tone(0.085, 0.985);
        surface = parsedColor(theme.surface).value_or(views::Color::white);
        ink = parsedColor(theme.ink).value_or(tone(0.30, 0.12));
        inkSoft = parsedColor(theme.inkSoft).value_or(tone(0.16, 0.46));
    }
    // A written corner is used as it stands; 20 stands in for an absent one.
    corner = theme.corner.value_or(20);
    ground = theme.ground;
    design = designOf(theme.typeface);
}

views::View TarvikResolvedTheme::canvas() const
{
    // The tint sits where the gradient starts and the background where it ends. Flat ignores the
    // tint and paints the background alone.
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
    // Built once and returned by reference, which stays valid for the rest of the process.
    static const TarvikResolvedTheme theme(TarvikTheme{.accent = std::string(defaultAccent)});
    return theme;
}

namespace tarvik::json {

Value Coding<TarvikTheme>::encode(const TarvikTheme& theme)
{
    // These keys have to match the ones decode reads: since decode is lenient, a renamed key would
    // quietly load as its default.
    return ObjectWriter()
        .set("accent", theme.accent)
        .set("background", theme.background)
        .set("surface", theme.surface)
        .set("ink", theme.ink)
        .set("inkSoft", theme.inkSoft)
        .set("ground", theme.ground)
        .set("corner", theme.corner)
        .set("typeface", theme.typeface)
        .take();
}

TarvikTheme Coding<TarvikTheme>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Colour texts are not checked here, so an unreadable one survives loading and saving and
    // falls back only when the theme is resolved.
    TarvikTheme theme{.accent = o.lenient("accent", std::string(defaultAccent))};
    const auto optionalText = [&](std::string_view key) {
        return o.lenient<std::optional<std::string>>(key, std::nullopt);
    };
    theme.background = optionalText("background");
    theme.surface = optionalText("surface");
    theme.ink = optionalText("ink");
    theme.inkSoft = optionalText("inkSoft");
    theme.ground = o.lenient("ground", TarvikTheme::Ground::wash);
    theme.corner = o.lenient<std::optional<double>>("corner", std::nullopt);
    theme.typeface = o.lenient("typeface", TarvikTheme::Typeface::rounded);
    return theme;
}

} // namespace tarvik::json
