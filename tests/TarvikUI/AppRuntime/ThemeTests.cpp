/*
 * Checks how an app's theme becomes the colours and measures that are drawn, and how a theme is
 * read from and written to JSON. The resolving test recomputes each derived colour from the
 * accent's hue, saturation and brightness and compares it with the resolved theme. The others
 * cover the accent words of older documents, which turn into full themes before they are resolved,
 * and lenient decoding, where an unusable value gives way to a default.
 */
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/DesignSystem/ColorMath.hpp"
#include "TarvikUI/DesignSystem/HexColor.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::views::Color;
using Ground = TarvikTheme::Ground;

// For colours that went through floating-point conversion. Plain white and black, which are taken
// over unconverted, are compared exactly instead.
void expectNear(const Color& actual, const Color& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-9);
    EXPECT_NEAR(actual.g, expected.g, 1e-9);
    EXPECT_NEAR(actual.b, expected.b, 1e-9);
    EXPECT_NEAR(actual.a, expected.a, 1e-9);
}

TEST(TarvikTheme, ResolvesOnEveryGround)
{
    // The hue is listed apart from the accent colour because the two part ways for an unreadable
    // accent: the accent becomes the standard blue, but derived colours use the fixed hue 0.58.
    struct Case {
        const char* accent;
        Ground ground;
        Color accentColor;
        Color onAccent;
        double hue; // of the derived colours
    };
    const Color blue = Color::hex(0x3B82F6);
    const double blueHue = TarvikColorMath::components("3B82F6")->hue;
    // Leading space, a number sign, lower case, three digits and eight digits are all readable; in
    // the last form 80 is the alpha, 128 of 255. A "0x" prefix or a first digit outside ASCII is
    // not. Pure magenta sits at 300 of 360 degrees, hence 5/6.
    const Case cases[] = {
        {"3B82F6", Ground::wash, blue, Color::white, blueHue},
        {" #3b82f6", Ground::flat, blue, Color::white, blueHue},
        {"fff", Ground::wash, Color::white, Color::black, 0},
        {"F5E6A8", Ground::night, Color::hex(0xF5E6A8), Color::black, TarvikColorMath::components("F5E6A8")->hue},
        {"3B82F680", Ground::wash, Color::hex(0x3B82F6, 128 / 255.0), Color::white, blueHue},
        {"0x3B82F6", Ground::wash, Color::blue, Color::white, 0.58},
        {"\xEF\xBC\x93"
         "B82F6",
         Ground::wash, Color::blue, Color::white, 0.58},
        {"", Ground::night, Color::blue, Color::white, 0.58},
        {"FF00FF", Ground::flat, Color::hex(0xFF00FF), Color::white, 5.0 / 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accent);
        const TarvikResolvedTheme resolved(TarvikTheme{.accent = c.accent, .ground = c.ground});
        expectNear(resolved.accent, c.accentColor);
        EXPECT_EQ(resolved.onAccent, c.onAccent);
        EXPECT_EQ(resolved.corner, 20);
        // Unreadable accents use these fallback components. Their soft accent gets saturation 0.75
        // * 0.28 = 0.21 and brightness 0.85 * 0.28 + 0.72 = 0.958.
        const auto components = TarvikColorMath::components(c.accent).value_or(TarvikColorMath::HSB{0.58, 0.75, 0.85});
        expectNear(resolved.accentSoft, tarvik::colorFromHSB(c.hue, std::min(components.saturation * 0.28, 1.0),
                                                             std::min(components.brightness * 0.28 + 0.72, 1.0)));
        // Night takes only the hue from the accent; saturation and brightness are fixed, so a pale
        // accent still gives a dark background. It also draws no card shadow.
        if (c.ground == Ground::night) {
            expectNear(resolved.background, tarvik::colorFromHSB(c.hue, 0.22, 0.09));
            expectNear(resolved.surface, tarvik::colorFromHSB(c.hue, 0.16, 0.17));
            EXPECT_EQ(resolved.ink, Color::white);
            EXPECT_EQ(resolved.inkSoft, Color::white.opacity(0.62));
            EXPECT_EQ(resolved.cardShadowOpacity(), 0);
        } else {
            expectNear(resolved.background, tarvik::colorFromHSB(c.hue, 0.03, 0.995));
            EXPECT_EQ(resolved.surface, Color::white);
            expectNear(resolved.ink, tarvik::colorFromHSB(c.hue, 0.30, 0.12));
            EXPECT_EQ(resolved.cardShadowOpacity(), 0.06);
        }
        EXPECT_EQ(resolved.accentDeep(), resolved.accent);
    }

    const TarvikResolvedTheme inkOnly(TarvikTheme{.accent = "3B82F6", .ink = "000", .ground = Ground::night});
    const TarvikResolvedTheme plainNight(TarvikTheme{.accent = "3B82F6", .ground = Ground::night});
    EXPECT_EQ(inkOnly.ink, Color::black);
    EXPECT_EQ(inkOnly.background, plainNight.background) << "setting ink changes only ink";
    EXPECT_EQ(inkOnly.inkSoft, plainNight.inkSoft);
}

TEST(TarvikTheme, LegacyAccentsAreDarkEnoughForWhite)
{
    // Below this luminance the resolver picks white text, which the next check confirms for each
    // word.
    for (const char* name : {"green", "orange", "pink", "purple", "red", "teal", "indigo", "blue"}) {
        SCOPED_TRACE(name);
        const TarvikTheme theme = TarvikTheme::fromLegacyAccent(name);
        EXPECT_LT(TarvikColorMath::luminance(theme.accent), 0.62);
        EXPECT_EQ(TarvikResolvedTheme(theme).onAccent, Color::white);
        EXPECT_EQ(theme.ground, Ground::wash);
        EXPECT_EQ(theme.typeface, TarvikTheme::Typeface::rounded);
        EXPECT_FALSE(theme.background || theme.surface || theme.ink || theme.inkSoft || theme.corner);
    }
    // Words are matched without regard to case but not trimmed, unlike hex accents. Unknown words
    // get the default blue.
    EXPECT_EQ(TarvikTheme::fromLegacyAccent("Teal").accent, "2AA3A3");
    EXPECT_EQ(TarvikTheme::fromLegacyAccent(" teal").accent, "3B82F6");
    EXPECT_EQ(TarvikTheme::fromLegacyAccent("mauve").accent, "3B82F6");

    const TarvikAppDocument legacy{.name = "", .accent = "teal"};
    EXPECT_EQ(TarvikResolvedTheme(legacy.effectiveTheme()), TarvikResolvedTheme(TarvikTheme::fromLegacyAccent("teal")));
    TarvikAppDocument themed = legacy;
    themed.theme = TarvikTheme{.accent = "000000", .ground = Ground::flat};
    EXPECT_EQ(TarvikResolvedTheme(themed.effectiveTheme()).accent, Color::black) << "a theme overrides the accent word";
}

// Decoding does not throw on a value of the wrong type or an unknown word. "Night" with a capital
// is not a ground, and the corner given as text is ignored. An ink of "zz" is kept as it stands,
// because decoding does not judge whether a colour is readable.
TEST(TarvikTheme, ReadsLenientlyAndWritesOnlyWhatIsSet)
{
    struct Case {
        const char* json;
        TarvikTheme expected;
    };
    const Case cases[] = {
        {"{}", TarvikTheme{.accent = "3B82F6"}},
        {R"({"accent":""})", TarvikTheme{.accent = ""}},
        {R"({"accent":7,"ground":"Night","corner":"12","typeface":"Serif"})", TarvikTheme{.accent = "3B82F6"}},
        {R"({"accent":"abc","ground":"night","corner":12,"typeface":"serif","ink":"zz","surface":3})",
         TarvikTheme{.accent = "abc",
                     .ink = "zz",
                     .ground = Ground::night,
                     .corner = 12,
                     .typeface = TarvikTheme::Typeface::serif}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(tarvik::json::decode<TarvikTheme>(tarvik::json::parse(c.json)), c.expected);
    }
    const TarvikTheme accentOnly{.accent = "E8734A"};
    // Ground and typeface are written even at their defaults, while optional colours and the
    // corner appear only when set.
    EXPECT_EQ(tarvik::json::encode(accentOnly),
              tarvik::json::parse(R"({"accent":"E8734A","ground":"wash","typeface":"rounded"})"));
    // A set corner replaces the default of 20 checked above.
    EXPECT_EQ(TarvikResolvedTheme(TarvikTheme{.accent = "3B82F6", .corner = 8}).corner, 8);
    EXPECT_EQ(TarvikAppThemeKey::defaultValue(), TarvikResolvedTheme(TarvikTheme{.accent = "3B82F6"}));
}

} // namespace
