#pragma once

#include "TarvikServices/AppDocument/Theme.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Font.hpp"
#include "TarvikViews/View.hpp"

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
