#include "TarvikUI/DesignSystem/IconButton.hpp"
#include "TarvikUI/DesignSystem/ModelGlyph.hpp"
#include "TarvikUI/DesignSystem/Orb.hpp"
#include "TarvikUI/DesignSystem/OrbAgents.hpp"
#include "TarvikUI/DesignSystem/OrbAvatar.hpp"
#include "TarvikUI/DesignSystem/ProjectIcon.hpp"
#include "TarvikUI/DesignSystem/StatusGlyph.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"

#include "TarvikUI/Widgets/RenderSupport.hpp"

#include <QImage>
#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::near;
using tarvik::testing::pixelAt;
using tarvik::testing::renderOnWhite;

namespace {

const Color white = Color::white;
Color token(const tarvik::NamedColor& c)
{
    return c.light;
}

// A point of a mark and the colour it must have there, in points of the mark's own square.
struct Probe {
    double x, y;
    Color expected;
};

void expectProbes(View mark, double side, const std::vector<Probe>& probes, const std::string& name)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(name + " at scale " + std::to_string(scale));
        const QImage image = renderOnWhite(mark.frame({.width = side, .height = side}), {side, side}, scale, name);
        ASSERT_EQ(image.width(), int(side * scale));
        for (const auto& p : probes)
            EXPECT_TRUE(near(pixelAt(image, p.x, p.y, scale), p.expected))
                << "(" << p.x << ", " << p.y << ") is " << pixelAt(image, p.x, p.y, scale).name().toStdString();
    }
}

TEST(MarkRender, StatusGlyphs)
{
    using C = TarvikTokens::Colors;
    const Color ink = token(C::textPrimary());
    const double s = 40;
    // The tick runs through (0.42w, 0.76h); the error cross crosses at the centre.
    expectProbes(TarvikStatusGlyph{TarvikStatusState::success, s}, s,
                 {{0.42 * s, 0.76 * s, ink}, {0.5 * s, 0.2 * s, white}}, "status-success");
    expectProbes(TarvikStatusGlyph{TarvikStatusState::error, s}, s,
                 {{0.5 * s, 0.5 * s, token(C::textInverse())}, {0.5 * s, 0.1 * s, token(C::inverse())}, {1, 1, white}},
                 "status-error");
    expectProbes(TarvikStatusGlyph{TarvikStatusState::disabled, s}, s, {{0.5 * s, 0.5 * s, white}}, "status-disabled");
    // Still arc (no animation has run): from the rightmost point clockwise over 22 %; the rest of
    // the ring is the faint track.
    const double L = 0.12 * s; // the stroke is centred on the inscribed circle, half of it outside
    expectProbes(TarvikStatusGlyph{TarvikStatusState::inProgress, s}, s,
                 {{s - 1, 0.5 * s + 3, ink}, {0.5 * s, s - L / 2, Color::grey(1 - 0.22 * (1 - ink.r))}},
                 "status-progress");
}

TEST(MarkRender, WarningStripesKeepTheirSpacingAtEverySize)
{
    // Across the middle of the disc, 28 points hold the same number of stripes whatever the size.
    auto stripes = [](double side) {
        const QImage image = renderOnWhite(TarvikStatusGlyph{TarvikStatusState::warning, side}, {side, side}, 2,
                                           "status-warning-" + std::to_string(int(side)));
        int runs = 0;
        bool inside = false;
        for (double x = side / 2 - 14; x < side / 2 + 14; x += 0.25) {
            const bool dark = pixelAt(image, x, side / 2, 2).red() < 160;
            runs += dark && !inside;
            inside = dark;
        }
        return runs;
    };
    const int small = stripes(40), large = stripes(80);
    EXPECT_GE(small, 4);
    EXPECT_LE(small, 6);
    EXPECT_NEAR(large, small, 1);
}

TEST(MarkRender, BrandGlyphs)
{
    const double s = 60;
    const Color red{1, 0, 0, 1};
    // Kimi: the bite of the crescent is erased to what lies behind (white), the rest is the colour.
    expectProbes(TarvikModelGlyph{TarvikModelBrand::kimi, red, s}, s,
                 {{0.2 * s, 0.5 * s, red}, {0.75 * s, 0.3 * s, white}}, "brand-kimi");
    // GLM: a filled rounded square with a white letter at its centre.
    expectProbes(TarvikModelGlyph{TarvikModelBrand::glm, red, s}, s, {{0.15 * s, 0.5 * s, red}}, "brand-glm");
    // Claude: spokes meet at the centre; the upward spoke reaches 0.06s, the diagonal ones stop short.
    expectProbes(TarvikModelGlyph{TarvikModelBrand::claude, red, s}, s,
                 {{0.5 * s, 0.5 * s, red},
                  {0.5 * s, 0.1 * s, red},
                  {0.5 * s + 0.4 * s * 0.7071, 0.5 * s - 0.4 * s * 0.7071, white}},
                 "brand-claude");
    for (auto [brand, name] : tarvik::EnumNames<TarvikModelBrand>::table) {
        const QImage image = renderOnWhite(TarvikModelGlyph{brand, red, s}, {s, s}, 2, "brand-" + std::string(name));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixelColor(x, y).green() < 128;
        EXPECT_GT(inked, 100) << name << " draws nothing";
    }
    // Android: white eyes whatever the colour, head over the top of its arc.
    expectProbes(TarvikAndroidGlyph{red, s}, s,
                 {{0.35 * s, 0.285 * s, white}, {0.5 * s, 0.2 * s, red}, {0.5 * s, 0.6 * s, red}}, "android");
}

TEST(MarkRender, ProjectIcons)
{
    const double s = 60;
    // Seed 0: concentric arcs, black on white; the outermost arc starts at angle 0 (the right).
    expectProbes(ProjectIcon{0, s}, s, {{0.5 * s + 0.4 * s, 0.5 * s + 2, Color::black}}, "project-0");
    // Seed 48: the same pattern white on black, no outline.
    expectProbes(ProjectIcon{48, s}, s,
                 {{0.5 * s + 0.4 * s, 0.5 * s + 2, Color::white}, {0.5 * s, 0.025 * s, Color::black}}, "project-48");
    // Seed 12: turned a quarter turn clockwise, so the arc now starts at the bottom.
    expectProbes(ProjectIcon{12, s}, s, {{0.5 * s - 2, 0.5 * s + 0.4 * s, Color::black}}, "project-12");
    // The same seed draws the same picture every time.
    EXPECT_EQ(renderOnWhite(ProjectIcon{11, s}, {s, s}, 1), renderOnWhite(ProjectIcon{11, s}, {s, s}, 1));
    for (int seed = 0; seed < 12; ++seed)
        renderOnWhite(ProjectIcon{seed, 36}, {36, 36}, 2, "project-" + std::to_string(seed));
}

TEST(MarkRender, OrbAndFaces)
{
    // The eye's white sits left of the pupil; the body is ink; both scale with the size.
    for (double size : {60.0, 120.0}) {
        const double k = size / 120;
        const View figure = Canvas([](GraphicsContext& g, Size s) {
            g.scaleBy(s.width / TarvikOrb::designSide, s.width / TarvikOrb::designSide);
            TarvikOrb::draw(g);
        });
        expectProbes(figure, size,
                     {{46 * k, 53 * k, Color::white},
                      {60 * k, 53 * k, TarvikOrb::ink},
                      {60 * k, 75 * k, TarvikOrb::ink},
                      {5 * k, 5 * k, white}},
                     "orb-" + std::to_string(int(size)));
    }
    const auto look = TarvikOrbAgents::derived("notes-bot", "research");
    const double side = 104;
    expectProbes(TarvikOrbAvatar{look, side, false}, side, {{25, 75, look.body}, {5, 5, white}}, "face-plain");
    // With a backing the face is inset by a tenth and a faint disc of the body colour fills the square.
    const QImage backed = renderOnWhite(TarvikOrbAvatar{look, side, true}, {side, side}, 1, "face-backed");
    EXPECT_FALSE(near(pixelAt(backed, 52, 6, 1), white, 3));
    EXPECT_TRUE(near(pixelAt(backed, 2, 2, 1), white));
}

TEST(MarkRender, NewChatGlyphStaysInTheSquareOfTheShorterSide)
{
    const QImage image = renderOnWhite(View(TarvikNewChatGlyph{Color::black, 40}).frame({.width = 40, .height = 40}),
                                       {40, 40}, 2, "new-chat");
    EXPECT_TRUE(near(pixelAt(image, 0.5 * 40, 0.44 * 40, 2), Color::black));    // the plus sign's centre
    EXPECT_TRUE(near(pixelAt(image, 0.1 * 40, 0.9 * 40, 2), Color::black, 80)); // the tail tip
}

} // namespace
