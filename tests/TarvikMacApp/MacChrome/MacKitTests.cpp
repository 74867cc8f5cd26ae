/*
 * Draws the Mac kit's tones, surfaces, background, buttons and field off screen and compares
 * pixels, frames and bound values with worked-out figures. A TestHost renders a view at kitScale,
 * and its pixels are checked against colours blended by hand with kitOver. kitExpected turns such
 * a colour into channel values and kitNear allows for rounding. Frames and positions are in points
 * while a rendered image is in pixels, so image coordinates have to be multiplied by kitScale. The
 * last test also writes pictures to be judged by eye.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"

#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

using namespace tarvik::views;
using tarvik::testing::pixelAt;
using tarvik::testing::TempFolder;
using tarvik::testing::writePicture;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

constexpr double kitScale = 2;

TarvikMacSettings kitSettings(TarvikMacTheme::Case theme)
{
    TarvikMacSettings settings;
    settings.theme = theme;
    return settings;
}

// The flag is set for true and false alike, so a test states which way of drawing it wants instead
// of leaning on the key's default.
EnvironmentValues kitEnvironment(const TarvikMacSettings& settings, bool reduceTransparency)
{
    return withMacSettings(EnvironmentValues{}, settings).with<ReduceTransparencyKey>(reduceTransparency);
}

// 0...255 per channel, as a render holds it.
QColor kitExpected(Color colour)
{
    // The alpha is not passed on, so a translucent colour has to go through kitOver first;
    // otherwise it would be compared at full strength.
    return QColor::fromRgbF(float(colour.r), float(colour.g), float(colour.b));
}

// `top` over `bottom`, both opaque after the blend.
Color kitOver(Color top, Color bottom)
{
    // The bottom's own alpha is ignored, so it must be opaque. White at 0.14 over grey 0.5 gives
    // 0.14 + 0.5 × 0.86 = 0.57, about 145 of 255.
    const double a = top.a;
    return Color::rgb(top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a));
}

// Each channel has to be within the tolerance by itself, so differences cannot cancel out. The
// default of 2 leaves room for rounding when layers are blended.
bool kitNear(const QColor& actual, const QColor& wanted, int tolerance = 2)
{
    return std::abs(actual.red() - wanted.red()) <= tolerance &&
           std::abs(actual.green() - wanted.green()) <= tolerance &&
           std::abs(actual.blue() - wanted.blue()) <= tolerance;
}

std::string kitDescribe(const QColor& colour)
{
    return std::to_string(colour.red()) + "," + std::to_string(colour.green()) + "," + std::to_string(colour.blue());
}

// A 100 × 60 surface 10 points in from the edges of a mid-grey kitBackdrop.
constexpr Color kitBackdrop = Color::grey(0.5);

struct KitSurfaceRender {
    QImage image;
    QColor centre;
    QColor topEdge; // the pixel row just inside the surface's top edge, in the middle
};

// The surface is centred in a 120 × 80 host, so the backdrop shows wherever the surface is
// see-through. Pass the settings the surface was built with, as they go into the environment too.
KitSurfaceRender renderKitSurface(View surface, const TarvikMacSettings& settings, bool reduceTransparency)
{
    TestHost host(ZStack({View(kitBackdrop), surface.frame({.width = 100, .height = 60})}), {120, 80},
                  kitEnvironment(settings, reduceTransparency));
    host.setScale(kitScale);
    const QImage image = host.render();
    // The centre is the point 60, 40. The surface starts (80 - 60) / 2 = 10 points down, so its
    // first pixel row is 10 × 2 = 20; x is pixel 120, far from the rounded corners.
    return {image, pixelAt(image, 60, 40, kitScale), image.pixelColor(int(60 * kitScale), int(10 * kitScale))};
}

} // namespace

TEST(TarvikMacTone, FollowsWhetherTheThemeIsDark)
{
    struct Case {
        TarvikMacTone tone;
        Color light;
        Color dark;
    };
    // Light and grey share one column, dark and black the other. The hairline is black or white at
    // a low alpha rather than a solid grey, so its look depends on the fill under it.
    const Case cases[] = {
        {TarvikMacTone::primary, Color::grey(0.06), Color::grey(0.96)},
        {TarvikMacTone::secondary, Color::grey(0.38), Color::grey(0.62)},
        {TarvikMacTone::tertiary, Color::grey(0.58), Color::grey(0.42)},
        {TarvikMacTone::hairline, Color::grey(0, 0.08), Color::grey(1, 0.10)},
    };
    for (const Case& entry : cases) {
        for (auto theme : {TarvikMacTheme::Case::light, TarvikMacTheme::Case::grey})
            EXPECT_EQ(macTone(entry.tone, theme), entry.light) << int(entry.tone);
        for (auto theme : {TarvikMacTheme::Case::dark, TarvikMacTheme::Case::black})
            EXPECT_EQ(macTone(entry.tone, theme), entry.dark) << int(entry.tone);
    }
}

// With reduce transparency every surface is an opaque fill; panels and controls carry the hairline
// and selections do not. Without it, panels and controls stand on glass.
TEST(TarvikMacSurfaces, FillsAndHairlinesForEachThemeAndTransparency)
{
    using Theme = TarvikMacTheme::Case;
    const Shape shape = RoundedRectangle(12);
    const Color tint = Color::rgb(0.8, 0.2, 0.1);
    struct Case {
        const char* name;
        Theme theme;
        bool reduceTransparency;
        // Takes the settings at the call instead of capturing them, because the loop below builds
        // them from the entry's theme.
        std::function<View(View, const TarvikMacSettings&)> surface;
        Color centre;
        bool outlined;
    };
    // An unchosen selection draws nothing, so its centre is the bare backdrop. A chosen one is
    // given already blended: black at 0.08 in light makes 0.5 × 0.92 = 0.46, about 117 against the
    // backdrop's 128. A tint takes the place of a control's own fill, with reduced transparency
    // and without.
    const Case cases[] = {
        {"panel-reduced-light", Theme::light, true,
         [shape](View v, const TarvikMacSettings& s) { return TarvikMacPanel(s, shape).apply(v); },
         TarvikMacTheme(Theme::light).panel(), true},
        {"panel-reduced-black", Theme::black, true,
         [shape](View v, const TarvikMacSettings& s) { return TarvikMacPanel(s, shape).apply(v); }, Color::grey(0.06),
         true},
        {"selection-reduced-dark", Theme::dark, true,
         [shape](View v, const TarvikMacSettings& s) { return macSelection(v, true, s, shape); },
         kitOver(Color::white.opacity(0.14), kitBackdrop), false},
        {"selection-reduced-light", Theme::light, true,
         [shape](View v, const TarvikMacSettings& s) { return macSelection(v, true, s, shape); },
         kitOver(Color::black.opacity(0.08), kitBackdrop), false},
        {"selection-unchosen-reduced", Theme::dark, true,
         [shape](View v, const TarvikMacSettings& s) { return macSelection(v, false, s, shape); }, kitBackdrop, false},
        {"selection-unchosen", Theme::light, false,
         [shape](View v, const TarvikMacSettings& s) { return macSelection(v, false, s, shape); }, kitBackdrop, false},
        {"control-tinted-reduced", Theme::light, true,
         [shape, tint](View v, const TarvikMacSettings& s) { return macControl(v, s, shape, tint); }, tint, true},
        {"control-reduced-dark", Theme::dark, true,
         [shape](View v, const TarvikMacSettings& s) { return macControl(v, s, shape); },
         TarvikMacTheme(Theme::dark).panel(), true},
        // This platform has no glass: a chosen item keeps the plain highlight, so that it stands out.
        {"selection-without-glass-light", Theme::light, false,
         [shape](View v, const TarvikMacSettings& s) { return macSelection(v, true, s, shape); },
         kitOver(Color::black.opacity(0.08), kitBackdrop), false},
        {"selection-without-glass-dark", Theme::dark, false,
         [shape](View v, const TarvikMacSettings& s) { return macSelection(v, true, s, shape); },
         kitOver(Color::white.opacity(0.14), kitBackdrop), false},
        {"control-glass-tinted", Theme::dark, false,
         [shape, tint](View v, const TarvikMacSettings& s) { return macControl(v, s, shape, tint); }, tint, true},
    };
    for (const Case& entry : cases) {
        const TarvikMacSettings settings = kitSettings(entry.theme);
        const KitSurfaceRender render = renderKitSurface(entry.surface(View(Color::clear), settings), settings,
                                                         entry.reduceTransparency);
        EXPECT_TRUE(kitNear(render.centre, kitExpected(entry.centre)))
            << entry.name << ": " << kitDescribe(render.centre) << " wanted " << kitDescribe(kitExpected(entry.centre));
        // A fill without a line has the same colour at its edge as at its centre. The tolerance is
        // 1, tighter than for the fill, because a hairline is faint and a wider tolerance could
        // hide it.
        EXPECT_EQ(!kitNear(render.topEdge, render.centre, 1), entry.outlined)
            << entry.name << ": edge " << kitDescribe(render.topEdge) << " centre " << kitDescribe(render.centre);
    }
}

TEST(TarvikMacPanel, TranslucencyFadesThePanelColourOverTheGlass)
{
    // Dark: the panel colour over the glass of the dark appearance.
    const Color panel = TarvikMacTheme(TarvikMacTheme::Case::dark).panel();
    const Color glass = Color::hex(0x1C1C1E);
    // The opacities fit 1 - 0.85 × translucency, with translucency held to 0...1. So 0.5 gives 1 -
    // 0.425 = 0.575, -0.5 counts as 0 and gives 1, and 3 counts as 1 and gives 0.15, which still
    // leaves some of the panel colour.
    const struct {
        double translucency;
        double opacity;
    } cases[] = {{0, 1}, {-0.5, 1}, {0.5, 0.575}, {1, 0.15}, {3, 0.15}};
    for (const auto& entry : cases) {
        TarvikMacSettings settings = kitSettings(TarvikMacTheme::Case::dark);
        settings.translucency = entry.translucency;
        // Transparency must not be reduced here: the panel would then be an opaque fill, and its
        // translucency would have nothing to show.
        const KitSurfaceRender render = renderKitSurface(
            TarvikMacPanel(settings, RoundedRectangle(12)).apply(View(Color::clear)), settings, false);
        EXPECT_TRUE(kitNear(render.centre, kitExpected(kitOver(panel.opacity(entry.opacity), glass)), 1))
            << entry.translucency << ": " << kitDescribe(render.centre);
    }
}

TEST(TarvikMacBackground, ThePictureShowsThroughAVeilOfTheGround)
{
    TempFolder folder;
    writePicture(folder / "red.png", 40, 30, QColor(255, 0, 0));
    folder.write("broken.png", "not a picture");
    const Color red = Color::rgb(1, 0, 0);
    const Color ground = TarvikMacTheme(TarvikMacTheme::Case::light).ground();
    struct Case {
        const char* name;
        std::optional<std::string> picture;
        double strength;
        double shown; // the picture's opacity under the veil
    };
    // The shown value is 0.72 × strength, with strength held to 0...1: 0.6 gives 0.432, and 4
    // counts as 1 and gives 0.72. Without a readable picture the ground stands alone, just as at
    // strength 0.
    const Case cases[] = {
        {"no picture", std::nullopt, 1, 0},
        {"missing file", (folder / "missing.png").string(), 1, 0},
        {"not an image", (folder / "broken.png").string(), 1, 0},
        {"strength 0", (folder / "red.png").string(), 0, 0},
        {"negative strength", (folder / "red.png").string(), -1, 0},
        {"default strength", (folder / "red.png").string(), 0.6, 0.432},
        {"strength 1", (folder / "red.png").string(), 1, 0.72},
        {"beyond 1", (folder / "red.png").string(), 4, 0.72},
    };
    for (const Case& entry : cases) {
        // The theme stays at its default, so the expected ground, taken from the light theme,
        // relies on the default having the same one.
        TarvikMacSettings settings;
        settings.backgroundPath = entry.picture;
        settings.backgroundStrength = entry.strength;
        // Wider than the picture's proportions, so that filling crops it rather than leaving bands.
        TestHost host(TarvikMacBackground(settings), {300, 100});
        host.setScale(kitScale);
        const QImage image = host.render();
        // The ground, the picture at its opacity over it, then the veil over both.
        const QColor wanted = kitExpected(
            kitOver(ground.opacity(1 - entry.shown), kitOver(red.opacity(entry.shown), ground)));
        // A picture fitted to the 100-point height would be 100 × 40 / 30 = 133 points wide, and
        // the two points near the corners would show bare ground.
        for (const Point point : {Point{2, 2}, Point{150, 50}, Point{297, 97}})
            EXPECT_TRUE(kitNear(pixelAt(image, point.x, point.y, kitScale), wanted))
                << entry.name << " at " << point.x << "," << point.y << ": "
                << kitDescribe(pixelAt(image, point.x, point.y, kitScale));
    }
}

TEST(TarvikMacBackground, LetsClicksThroughToWhatLiesOnIt)
{
    TempFolder folder;
    writePicture(folder / "picture.png", 40, 30);
    TarvikMacSettings settings;
    settings.backgroundPath = (folder / "picture.png").string();
    int taps = 0;
    // The background is the lower layer and the button stands over it. If the background took the
    // pointer the count would stay at 0.
    TestHost host(ZStack({View(TarvikMacBackground(settings)),
                          Button([&taps] { ++taps; }, Text("Under")).buttonStyle(TarvikMacButtonStyle{})}),
                  {300, 200});
    host.find(views::text("Under")).tap();
    EXPECT_EQ(taps, 1);
}

TEST(TarvikMacButtonStyle, FadesTheLabelWhilePressedOverAnEaseOut)
{
    TestHost host(
        ZStack({View(Color::white), Button([] {}, Text("W    W").id("label")).buttonStyle(TarvikMacButtonStyle{})}),
        {200, 60});
    const Rect frame = host.find(views::id("label")).frame();
    // The middle of the label falls on the spaces between the two letters. The press has to work
    // there too, so the button must answer over the label's whole frame and not just over its
    // glyphs.
    const Point gap{frame.midX(), frame.midY()};

    host.setScale(kitScale);
    // How much darker than the white page the label is, summed over its frame.
    const auto inkOfLabel = [&] {
        const QImage image = host.render();
        // Over white, ink is proportional to the label's opacity. A pixel of grey 55 counts 200;
        // at opacity 0.65 it becomes 255 - 0.65 × 200 = 125 and counts 130, which is 0.65 of 200.
        double ink = 0;
        for (int y = int(frame.y * kitScale); y < int(frame.maxY() * kitScale); ++y)
            for (int x = int(frame.x * kitScale); x < int(frame.maxX() * kitScale); ++x)
                ink += 255 - qGray(image.pixel(x, y));
        return ink;
    };
    const double released = inkOfLabel();
    host.pointerDown(gap);
    // After 0.05 the fade is still under way, and after 0.25 in all it has ended. Without the
    // midway reading, a label that jumped straight to its pressed look would pass.
    host.advance(0.05);
    const double midway = inkOfLabel();
    host.advance(0.2);
    const double pressed = inkOfLabel();
    host.pointerUp(gap);
    host.advance(0.2);
    EXPECT_NEAR(pressed / released, 0.65, 0.01);
    EXPECT_LT(midway, released);
    EXPECT_GT(midway, pressed);
    EXPECT_DOUBLE_EQ(inkOfLabel(), released);
}

TEST(TarvikMacIconButton, GlyphFollowsTintAndThemeAndScalesWithTheButton)
{
    using Theme = TarvikMacTheme::Case;
    struct Case {
        const char* name;
        Theme theme;
        std::optional<Color> tint;
        Color glyph;
    };
    // A tinted button has a white glyph even in the light theme, where an untinted one is near
    // black. The untinted greys are those of the primary tone.
    const Case cases[] = {
        {"tinted", Theme::light, Color::rgb(0.8, 0.2, 0.1), Color::white},
        {"light", Theme::light, std::nullopt, Color::grey(0.06)},
        {"grey", Theme::grey, std::nullopt, Color::grey(0.06)},
        {"dark", Theme::dark, std::nullopt, Color::grey(0.96)},
        {"black", Theme::black, std::nullopt, Color::grey(0.96)},
    };
    for (const Case& entry : cases) {
        TestHost host(TarvikMacIconButton{.symbol = "checkmark", .help = "Done", .tint = entry.tint, .size = 60},
                      {60, 60}, kitEnvironment(kitSettings(entry.theme), false));
        host.setScale(kitScale);
        const QImage image = host.render();
        int glyphPixels = 0;
        // The button fills the host, which makes an image of 120 × 120 pixels. Each pixel within 6
        // of the glyph colour adds 1, and more than 100 of the 14,400 must match; blurred edge
        // pixels may fall outside the tolerance.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                glyphPixels += kitNear(image.pixelColor(x, y), kitExpected(entry.glyph), 6);
        EXPECT_GT(glyphPixels, 100) << entry.name;
    }

    for (const double size : {28.0, 50.0}) {
        TestHost host(TarvikMacIconButton{.symbol = "checkmark", .help = "Done", .size = size}, {100, 100});
        // Reads the font size that reaches the symbol through its environment: 0.44 × 50 = 22, and
        // 0.44 × 28 = 12.32. The host is larger than both buttons, so the frame below is the
        // button's own.
        EXPECT_DOUBLE_EQ(host.find(views::kind("Symbol")).node()->env.get<FontKey>().size, 0.44 * size);
        EXPECT_EQ(host.find(views::label("Done")).frame().size(), (Size{size, size}));
    }
}

TEST(TarvikMacIconButton, RunsItsActionAndShowsItsHelp)
{
    int taps = 0;
    TestHost host(TarvikMacIconButton{.symbol = "xmark", .help = "Close", .size = 28, .action = [&taps] { ++taps; }},
                  {100, 100});
    // The help text serves twice: as the label the button is found by and as the tooltip shown on
    // hover.
    Element button = host.find(views::label("Close"));
    button.tap();
    EXPECT_EQ(taps, 1);
    button.hover();
    EXPECT_EQ(host.tooltip(), "Close");
}

TEST(TarvikMacField, WritesTheBoundTextInTheChosenFontWithAnOptionalSymbol)
{
    struct Case {
        std::optional<std::string> symbol;
        std::string family;
    };
    const Case cases[] = {{std::nullopt, ""}, {"magnifyingglass", "DejaVu Sans Mono"}};
    for (const Case& entry : cases) {
        // Has to outlive the host, because the binding's two functions hold a reference to it.
        std::string text;
        TarvikMacSettings settings = kitSettings(TarvikMacTheme::Case::dark);
        settings.font.family = entry.family;
        TestHost host(View(TarvikMacField{.placeholder = "Search",
                                          .text = Binding<std::string>([&text] { return text; },
                                                                       [&text](std::string value) { text = value; }),
                                          .symbol = entry.symbol})
                          .frame({.width = 240})
                          .id("field"),
                      {260, 50}, kitEnvironment(settings, false));
        host.setScale(kitScale);
        EXPECT_EQ(host.findAll(views::kind("Symbol")).size(), entry.symbol ? 1u : 0u);

        // The width is set from outside but the height is not, and the host is 50 high, so 30 is
        // the height the field takes by itself.
        EXPECT_EQ(host.find(views::id("field")).frame().size(), (Size{240, 30}));
        Element field = host.find(views::kind("TextField"));
        const Font font = field.node()->env.get<FontKey>();
        EXPECT_EQ(font.size, 12);
        // The family can be unset, and the check keeps a std::string from being built from
        // nothing.
        EXPECT_EQ(font.family ? std::string(font.family) : std::string(), entry.family);
        // The tap comes first, to give the field the focus that typing needs. The typed text then
        // has to arrive through the binding's setter.
        field.tap().type("kit");
        EXPECT_EQ(text, "kit");
    }
}

// Every piece of the kit on the window background, for a look by eye in each theme family.
TEST(TarvikMacKit, RendersInLightAndDarkWithAndWithoutTransparency)
{
    using Theme = TarvikMacTheme::Case;
    // One theme from each family is enough, as macTone gives grey the values of light and black
    // those of dark.
    for (const Theme theme : {Theme::light, Theme::dark}) {
        for (const bool reduced : {false, true}) {
            const TarvikMacSettings settings = kitSettings(theme);
            std::string typed;
            const Binding<std::string> text([&typed] { return typed; }, [&typed](std::string value) { typed = value; });
            const auto row = [&settings](const std::string& title, bool chosen) {
                return macSelection(macText(title, settings, 13, Font::Weight::medium, TarvikMacTone::primary)
                                        .padding(EdgeInsets{.leading = 10, .trailing = 10})
                                        .frame({.width = 180, .height = 30, .alignment = Alignment::leading}),
                                    chosen, settings, RoundedRectangle(8));
            };
            const View card =
                TarvikMacPanel(settings, RoundedRectangle(14))
                    .apply(
                        VStack(
                            {.alignment = HorizontalAlignment::leading, .spacing = 10},
                            {macText("Panel", settings, 22, Font::Weight::semibold, TarvikMacTone::primary),
                             macText("Secondary", settings, 12, Font::Weight::regular, TarvikMacTone::secondary),
                             macText("Tertiary", settings, 11, Font::Weight::regular, TarvikMacTone::tertiary),
                             row("Chosen row", true), row("Other row", false),
                             View(TarvikMacField{.placeholder = "Search", .text = text, .symbol = "magnifyingglass"})
                                 .frame({.width = 240}),
                             HStack({.spacing = 10},
                                    {View(TarvikMacIconButton{.symbol = "xmark", .help = "Close"}),
                                     View(TarvikMacIconButton{
                                         .symbol = "checkmark", .help = "Done", .tint = Color::rgb(0.13, 0.47, 0.96)}),
                                     macControl(
                                         macText("Pill", settings, 12, Font::Weight::regular, TarvikMacTone::primary)
                                             .padding(EdgeInsets{.leading = 11, .trailing = 11})
                                             .frame({.height = 28}),
                                         settings, Capsule())})})
                            .padding(18));
            // The field and the icon buttons are not handed the settings, so what they need of
            // them has to come through the environment.
            TestHost host(ZStack({View(TarvikMacBackground(settings)), card}), {340, 360},
                          kitEnvironment(settings, reduced));
            // Each pass gets its own name, such as mac-kit-dark-opaque, so the four pictures do
            // not overwrite one another.
            const std::string name = std::string("mac-kit-") + (theme == Theme::light ? "light" : "dark") +
                                     (reduced ? "-opaque" : "-glass");
            writeRender(host, name);
            tarvik::testing::expectTextsDrawn(host, {"Panel", "Secondary", "Tertiary", "Chosen row", "Pill"});
        }
    }
}
