#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Text/TextLayout.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>

#include "PixelTesting.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvik::views;

namespace {

QImage render(View view, Size size, double scale)
{
    ImageHost host(View(Color::white).overlay(std::move(view)), size, scale);
    return host.render();
}

bool near(QColor c, QColor expected, int tolerance = 30)
{
    return std::abs(c.red() - expected.red()) <= tolerance && std::abs(c.green() - expected.green()) <= tolerance &&
           std::abs(c.blue() - expected.blue()) <= tolerance && std::abs(c.alpha() - expected.alpha()) <= tolerance;
}

} // namespace

TEST(Render, FillsLandInTheSamePlaceAtEveryScale)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        QImage image = render(Rectangle().fill(Color::red).frame({.width = 20, .height = 10}), {40, 30}, scale);
        ASSERT_EQ(image.width(), int(40 * scale));
        EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 20, 15, scale), Qt::red));
        EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 11, 11, scale), Qt::red));
        EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 9, 15, scale), Qt::white));
        EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 20, 9, scale), Qt::white));
    }
}

TEST(Render, StrokesAreCentredOnTheOutlineAndBordersStayInside)
{
    // A 20 x 20 square at (10, 10) in a 40 x 40 image, stroked 4 points wide.
    QImage centred = render(Rectangle().stroke(Color::black, 4).frame({.width = 20, .height = 20}), {40, 40}, 1);
    EXPECT_TRUE(near(tarvik::testing::pixelAt(centred, 8.5, 20, 1), Qt::black)); // half the line lies outside
    EXPECT_TRUE(near(tarvik::testing::pixelAt(centred, 11, 20, 1), Qt::black));  // and half inside
    EXPECT_TRUE(near(tarvik::testing::pixelAt(centred, 13, 20, 1), Qt::white));

    QImage inside = render(Rectangle().strokeBorder(Color::black, 4).frame({.width = 20, .height = 20}), {40, 40}, 1);
    EXPECT_TRUE(near(tarvik::testing::pixelAt(inside, 8.5, 20, 1), Qt::white));
    EXPECT_TRUE(near(tarvik::testing::pixelAt(inside, 10.5, 20, 1), Qt::black));
    EXPECT_TRUE(near(tarvik::testing::pixelAt(inside, 13.5, 20, 1), Qt::black));
    EXPECT_TRUE(near(tarvik::testing::pixelAt(inside, 15, 20, 1), Qt::white));
}

TEST(Render, ClipShapeCutsToTheShape)
{
    QImage image = render(View(Color::blue).frame({.width = 30, .height = 30}).clipShape(Circle()), {30, 30}, 2);
    EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 15, 15, 2), Qt::blue));
    EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 1, 1, 2), Qt::white)); // the corner lies outside the circle
}

TEST(Render, ClearBlendModeErasesWhateverLiesBelowInTheCanvas)
{
    View canvas = Canvas([](GraphicsContext& ctx, Size s) {
        ctx.fill(Path::ellipse({0, 0, s.width, s.height}), Color::black);
        GraphicsContext eraser = ctx;
        eraser.blendMode = BlendMode::clear;
        eraser.fill(Path::ellipse({s.width / 2, 0, s.width, s.height}), Color::white);
    });
    QImage image = render(
        View(Color::green).overlay(canvas.frame({.width = 40, .height = 40})).frame({.width = 40, .height = 40}),
        {40, 40}, 1);
    EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 8, 20, 1), Qt::black)); // the left of the disc stays
    EXPECT_TRUE(
        near(tarvik::testing::pixelAt(image, 30, 20, 1), Qt::green)); // the bite shows what lies behind the canvas
}

// A blur spreads one dot evenly both ways along both axes, over an image wider than it is tall,
// and reaches no farther than its radius allows.
TEST(Render, BlurSpreadsADotEvenlyAlongBothAxes)
{
    QImage image(41, 17, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(20, 8, QColor(255, 255, 255));
    tarvik::views::detail::blurImage(image, 4);
    const auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
    EXPECT_GT(alpha(20, 8), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_LE(alpha(x, y), alpha(20, 8));
            EXPECT_EQ(alpha(x, y), alpha(40 - x, y));
            EXPECT_EQ(alpha(x, y), alpha(x, 16 - y));
            if (std::abs(x - 20) > 6 || std::abs(y - 8) > 6) {
                EXPECT_EQ(alpha(x, y), 0);
            }
        }
}

// A shadow blurs only its coverage and tints it after: each pixel must be what tinting first and
// blurring every channel gives, on a shape with soft edges in a wide picture. The two differ only
// by rounding, which the channel-by-channel blur does at each of its passes on small values.
TEST(Render, AShadowIsItsShapeTintedThenBlurred)
{
    QImage shape(90, 31, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 40, 90, 180));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(12.5, 6.5, 61, 17), 6, 6);
    }
    const QColor tint(20, 30, 200, 90);
    for (const double radius : {0.0, 3.0, 14.0}) {
        SCOPED_TRACE(radius);
        QImage expected(shape.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.drawImage(0, 0, shape);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(expected.rect(), tint);
        }
        tarvik::views::detail::blurImage(expected, radius);
        const QImage shadow = tarvik::views::detail::shadowImage(shape, tint, radius);
        int largest = 0;
        for (int y = 0; y < shape.height(); ++y)
            for (int x = 0; x < shape.width(); ++x) {
                const QRgb a = shadow.pixel(x, y), b = expected.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(largest, 3);
        EXPECT_GT(qAlpha(shadow.pixel(45, 15)), 0);
    }
}

TEST(Render, TrimDrawsOnlyThePartOfTheOutline)
{
    // A circle's outline starts at its rightmost point and runs clockwise: the first quarter is the
    // lower-right arc.
    QImage image = render(Circle().trim(0, 0.25).stroke(Color::black, 4).frame({.width = 40, .height = 40}), {40, 40},
                          1);
    EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 34, 34, 1), Qt::black, 80));
    EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 6, 6, 1), Qt::white));
    EXPECT_TRUE(near(tarvik::testing::pixelAt(image, 6, 34, 1), Qt::white));
}

TEST(Render, ATrimmedShapeKeepsItsTrimWhenTurnedOrMoved)
{
    // The lower-right quarter turned by 90 degrees clockwise is the lower-left one; moved 4 points
    // up, the lower-right quarter stays the only inked one.
    const struct {
        const char* what;
        Shape shape;
        double inkedX, inkedY, blankX, blankY;
    } cases[] = {
        {"turned", Circle().trim(0, 0.25).rotation(Angle::degrees(90)), 6, 34, 34, 34},
        {"moved", Circle().trim(0, 0.25).offset(0, -4), 34, 30, 6, 6},
    };
    for (const auto& c : cases) {
        QImage image = render(c.shape.stroke(Color::black, 4).frame({.width = 40, .height = 40}), {40, 40}, 1);
        EXPECT_TRUE(near(tarvik::testing::pixelAt(image, c.inkedX, c.inkedY, 1), Qt::black, 80)) << c.what;
        EXPECT_TRUE(near(tarvik::testing::pixelAt(image, c.blankX, c.blankY, 1), Qt::white)) << c.what;
    }
}

TEST(Render, SymbolsKeepTheirPlaceAndSizeAtEveryScale)
{
    // The inked box of a symbol, in points.
    auto inkedBox = [](const QImage& img, double scale) {
        QRectF box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).lightness() < 128)
                    box |= QRectF(x / scale, y / scale, 1 / scale, 1 / scale);
        return box;
    };
    View symbol = SystemImage("magnifyingglass").font(Font::system(20));
    QRectF one = inkedBox(render(symbol, {40, 40}, 1), 1);
    QRectF two = inkedBox(render(symbol, {40, 40}, 2), 2);
    ASSERT_FALSE(one.isEmpty());
    for (auto [a, b] : {std::pair{one.left(), two.left()},
                        {one.top(), two.top()},
                        {one.right(), two.right()},
                        {one.bottom(), two.bottom()}})
        EXPECT_NEAR(a, b, 1.5);
}

// Tabular digits are glyphs picked by index: a recorded frame must show them as the font rasterises
// them, exactly as drawing the same run straight onto an image does.
TEST(Render, TabularDigitsMatchTheirGlyphsDrawnStraightOntoAnImage)
{
    const std::vector<TextRun> runs{
        {.text = "1234567890", .font = Font::system(23), .color = Color::black, .monospacedDigit = true}};
    const Size size{220, 40};
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        ImageHost host(View(Color::white).overlay(Text(runs), Alignment::topLeading), size, scale);
        const QImage recorded = host.render().convertToFormat(QImage::Format_ARGB32);
        QImage direct(recorded.size(), QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::white);
        {
            QPainter qt(&direct);
            qt.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            qt.scale(scale, scale);
            detail::Painter painter(qt, scale);
            detail::drawText(painter, *detail::layoutText(runs, {}, size.width, size.height), {0, 0});
        }
        direct = direct.convertToFormat(QImage::Format_ARGB32);
        int inked = 0, differing = 0;
        for (int y = 0; y < direct.height(); ++y) {
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb a = recorded.pixel(x, y), b = direct.pixel(x, y);
                inked += qGray(b) < 128;
                const int difference = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                differing += difference > 2;
            }
        }
        EXPECT_GT(inked, 100 * scale * scale);
        EXPECT_EQ(differing, 0);
    }
}

TEST(Render, ExampleTreeWritesPngAtScaleOneAndTwo)
{
    View example = VStack(
                       {.alignment = HorizontalAlignment::leading, .spacing = 10},
                       {HStack({SystemImage("magnifyingglass"), Text("Search chats, agents, actions…")}),
                        Text::markdown("Some **bold**, *italic*, `code` and ~~struck~~ text that wraps across lines.")
                            .frame({.width = 220}),
                        HStack({Capsule().fill(Color::hex(0x2a6df4)).frame({.width = 60, .height = 24}),
                                RoundedRectangle(8).strokeBorder(Color::gray, 1).frame({.width = 40, .height = 24}),
                                Circle()
                                    .fill(LinearGradient{{{{Color::red, 0}, {Color::blue, 1}}}})
                                    .frame({.width = 24, .height = 24})
                                    .shadow(Color::black.opacity(0.3), 3, 0, 2)})})
                       .padding(16)
                       .background(Color::white);
    for (double scale : {1.0, 2.0}) {
        ImageHost host(example, {280, 160}, scale);
        const std::string path = tarvik::testing::renderPath("example", scale);
        ASSERT_TRUE(host.writePng(path));
        QImage written(QString::fromStdString(path));
        EXPECT_EQ(written.width(), int(280 * scale));
        EXPECT_EQ(written.height(), int(160 * scale));
    }
}

// A label that fades in must not change weight when the fade ends: at full opacity a group is
// drawn as it was just below it, since text smoothed onto its own layer and straight onto the page
// come out with different ink.
TEST(Render, AFadingGroupLooksTheSameAtFullOpacityAsJustBelowIt)
{
    const auto inkAt = [](double opacity) {
        const QImage image = render(VStack({Text("Pressed label"), Text("and a second line")}).opacity(opacity),
                                    {160, 50}, 2);
        double ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += 255 - qGray(image.pixel(x, y));
        return ink;
    };
    const double full = inkAt(1);
    const double justBelow = inkAt(0.999);
    ASSERT_GT(justBelow, 0);
    EXPECT_NEAR(full / justBelow, 1.0, 0.01);
}
