#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Font.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

class TarvikDocumentHasher;

#define TARVIK_ENUMERATE_THEME_GROUND(X) X(wash) X(flat) X(night)
#define TARVIK_ENUMERATE_THEME_TYPEFACE(X) X(rounded) X(standard) X(serif)

// A document's palette as hexadecimal colour texts, kept exactly as written and read only when
// the theme is resolved.
struct TarvikTheme {
    enum class Ground { TARVIK_ENUMERATE_THEME_GROUND(TARVIK_ENUM_CASE) };
    enum class Typeface { TARVIK_ENUMERATE_THEME_TYPEFACE(TARVIK_ENUM_CASE) };

    std::string accent;
    std::optional<std::string> background{};
    std::optional<std::string> surface{};
    std::optional<std::string> ink{};
    std::optional<std::string> inkSoft{};
    Ground ground = Ground::wash;
    std::optional<double> corner{};
    Typeface typeface = Typeface::rounded;

    // The theme of a document that names only a colour word; unknown words are blue.
    static TarvikTheme fromLegacyAccent(std::string_view name);

    void hashInto(TarvikDocumentHasher& hasher) const;
    friend bool operator==(const TarvikTheme&, const TarvikTheme&) = default;
};

TARVIK_ENUM_NAMES(TarvikTheme::Ground, TARVIK_ENUMERATE_THEME_GROUND)
TARVIK_ENUM_NAMES(TarvikTheme::Typeface, TARVIK_ENUMERATE_THEME_TYPEFACE)

// A theme turned into concrete colours and metrics; no colour text can make it fail.
struct TarvikResolvedTheme {
    tarvik::views::Color accent;
    tarvik::views::Color accentSoft;
    tarvik::views::Color background;
    tarvik::views::Color backgroundTint;
    tarvik::views::Color surface;
    tarvik::views::Color ink;
    tarvik::views::Color inkSoft;
    tarvik::views::Color onAccent;
    double corner = 20;
    TarvikTheme::Ground ground = TarvikTheme::Ground::wash;
    tarvik::views::Font::Design design = tarvik::views::Font::Design::rounded;

    explicit TarvikResolvedTheme(const TarvikTheme& theme);

    // What paints the screen behind the app, by ground.
    tarvik::views::View canvas() const;
    double cardShadowOpacity() const { return ground == TarvikTheme::Ground::night ? 0 : 0.06; }
    tarvik::views::Color accentDeep() const { return accent.opacity(1); }

    friend bool operator==(const TarvikResolvedTheme&, const TarvikResolvedTheme&) = default;
};

// The resolved theme of the running app, read by every element view.
struct TarvikAppThemeKey {
    using Value = TarvikResolvedTheme;
    static const Value& defaultValue();
};

template <>
struct tarvik::json::Coding<TarvikTheme> {
    static Value encode(const TarvikTheme&);
    // Fails only for a value that is not an object; a bad member takes its default.
    static TarvikTheme decode(const Value&, const Path&);
};
