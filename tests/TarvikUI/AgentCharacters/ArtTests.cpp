#include "TarvikUI/AgentCharacters/AgentArt.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikViews/Canvas.hpp"

#include "TarvikUI/Widgets/RenderSupport.hpp"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::inkWithin;
using tarvik::testing::near;
using tarvik::testing::pixelAt;

namespace {

constexpr double scale = 2;
const std::vector<std::string> figureIDs{"luna", "atlas", "forge", "nova", "mira", "iris", "aegis", "made"};

// A look whose every colour is clear but those given: parts of the figure show only where asked.
TarvikAgentLook plainLook(std::string id, Color fill, Color ink, double blink = 5)
{
    TarvikAgentLook look;
    look.id = std::move(id);
    look.blink = blink;
    look.colors = TarvikAgentColors(fill, ink, Color::clear, Color::clear, Color::clear, Color::clear, Color::clear,
                                    Color::clear, Color::hex(0xFF2000), Color::hex(0x0020FF));
    return look;
}

// The figure alone in its 120-unit box, on `background`, at scale 2.
QImage drawn(const TarvikAgentLook& look, double life, double work, TarvikPlanetDetail detail,
             Color background = Color::white)
{
    ImageHost host(View(background).overlay(Canvas([=](GraphicsContext& context, Size) {
        tarvik::drawAgentFigure(look, context, life, work, detail);
    })),
                   {120, 120}, scale);
    return host.render();
}

} // namespace

// Every figure at every detail level, at rest and at a working moment, in both schemes' canvases,
// kept as one sheet per figure for a look by eye.
TEST(AgentArt, RendersEveryFigureAtEveryLevel)
{
    const Color dark = Color::hex(0x101114);
    for (const auto& look : TarvikAgentPalette::sanctioned()) {
        SCOPED_TRACE(look.id);
        QImage sheet(int(120 * 3 * scale), int(120 * 4 * scale), QImage::Format_ARGB32);
        QPainter painter(&sheet);
        int row = 0;
        for (const Color background : {Color::white, dark}) {
            for (const double moment : {0.0, 1.3}) {
                int column = 0;
                for (const auto level :
                     {TarvikPlanetDetail::full, TarvikPlanetDetail::compact, TarvikPlanetDetail::minimal}) {
                    const QImage figure = drawn(look, moment, moment, level, background);
                    EXPECT_GT(inkWithin(figure, {20, 20, 80, 80}, scale), 1000);
                    painter.drawImage(int(column++ * 120 * scale), int(row * 120 * scale), figure);
                }
                ++row;
            }
        }
        painter.end();
        EXPECT_TRUE(sheet.save(QString::fromStdString(tarvik::testing::renderPath("character-" + look.id, scale))));
    }
}

TEST(AgentArt, OnlyTheExactIdChoosesAFigure)
{
    TarvikAgentLook look = TarvikAgentPalette::look("atlas").value_or(plainLook("atlas", Color::gray, Color::black));
    const QImage atlas = drawn(look, 0, 0.7, TarvikPlanetDetail::full);
    look.id = "someone";
    const QImage made = drawn(look, 0, 0.7, TarvikPlanetDetail::full);
    EXPECT_NE(atlas, made);
    for (const std::string id : {"Atlas", "atlas "}) {
        SCOPED_TRACE(id);
        look.id = id;
        EXPECT_EQ(drawn(look, 0, 0.7, TarvikPlanetDetail::full), made);
    }
}

TEST(AgentArt, TheFaceShowsAtEachLevelAndBlinksWithLife)
{
    const Color fill = Color::hex(0xC8C8C8);
    for (const auto& id : figureIDs) {
        SCOPED_TRACE(id);
        const TarvikAgentLook look = plainLook(id, fill, Color::black);
        // The left eye's centre, and a point near its top edge.
        const QImage compact = drawn(look, 0, 0, TarvikPlanetDetail::compact);
        EXPECT_TRUE(near(pixelAt(compact, 52, 61, scale), Color::black));
        EXPECT_TRUE(near(pixelAt(compact, 52, 57.5, scale), Color::black));
        EXPECT_TRUE(near(pixelAt(drawn(look, 0, 0, TarvikPlanetDetail::minimal), 52, 61, scale), fill));
        // At 4.75 s of a 5 s blink the eyes are shut to 12 % of their height about y 61.
        const QImage shut = drawn(look, 4.75, 0, TarvikPlanetDetail::compact);
        EXPECT_TRUE(near(pixelAt(shut, 52, 61, scale), Color::black));
        EXPECT_TRUE(near(pixelAt(shut, 52, 57.5, scale), fill));
        for (const double open : {4.55, 4.975})
            EXPECT_TRUE(
                near(pixelAt(drawn(look, open, 0, TarvikPlanetDetail::compact), 52, 57.5, scale), Color::black));
        // A blink period of 0 never blinks.
        EXPECT_TRUE(near(
            pixelAt(drawn(plainLook(id, fill, Color::black, 0), 4.75, 0, TarvikPlanetDetail::compact), 52, 57.5, scale),
            Color::black));
    }
}

TEST(AgentArt, TheIrisCheckMarkIsAlwaysTheLightAccent)
{
    TarvikAgentLook look = plainLook("iris", Color::hex(0xC8C8C8), Color::black);
    // At 80 % of the 2.8 s cycle the badge shows fully; its check mark turns at (86.5, 38.5).
    const QImage image = drawn(look, 0, 0.8 * 2.8, TarvikPlanetDetail::full);
    EXPECT_TRUE(near(pixelAt(image, 86.5, 37.8, scale), Color::hex(0xFF2000), 40));
    EXPECT_TRUE(near(pixelAt(drawn(look, 0, 0.8 * 2.8, TarvikPlanetDetail::compact), 86.5, 37.8, scale), Color::white));
}

TEST(AgentArt, ALookOfClearColoursLeavesOnlyMirasWhiteBars)
{
    for (const auto& id : figureIDs) {
        SCOPED_TRACE(id);
        TarvikAgentLook look = plainLook(id, Color::clear, Color::clear);
        look.colors = TarvikAgentColors(Color::clear, Color::clear, Color::clear, Color::clear, Color::clear,
                                        Color::clear, Color::clear, Color::clear, Color::clear, Color::clear);
        const QImage image = drawn(look, 2, 2, TarvikPlanetDetail::full, Color::black);
        const int everywhere = inkWithin(image, {0, 0, 120, 120}, scale);
        if (id != "mira") {
            EXPECT_EQ(everywhere, 0);
            continue;
        }
        EXPECT_GT(everywhere, 0);
        // Everything drawn lies in the bars' box, their glow's growth included.
        EXPECT_EQ(inkWithin(image, {38, 60, 44, 30}, scale), everywhere);
    }
}
