/*
 * Exercises picture loading and drawing: fetches from a loopback server with their phases, cache
 * and limits, then aspect ratios, shrinking and reading from disk. Several tests turn the phase
 * into a word with phaseText, so one text lookup tells whether a load is pending, failed or done
 * and at what size. A fetched result shows after waitForPosted; where a test looks for a result
 * without that call, it checks that the answer was there at once. Some files are built byte by
 * byte to control their length and pixel count separately.
 */
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "PixelTesting.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdint>
#include <future>
#include <string_view>

using namespace tarvik::views;
using tarvik::testing::LoopbackServer;
using tarvik::testing::writeRender;

namespace {

std::string pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Shows which phase an async image is in, and the loaded image's size in points.
View phaseText(const AsyncImagePhase& phase)
{
    switch (phase.kind) {
    case AsyncImagePhase::Kind::empty: return Text("loading");
    case AsyncImagePhase::Kind::failure: return Text("failed");
    case AsyncImagePhase::Kind::success: break;
    }
    // Reached on success alone, as the other phases have returned. The size is in points: 40 by 20
    // pixels at scale 2 give 20 by 10.
    Size size = phase.image->size();
    return Text("loaded " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
}

} // namespace

TEST(AsyncImage, LoadsOffTheMainThreadShowingThePhasesAndTheScale)
{
    LoopbackServer server;
    struct Case {
        std::string path;
        tarvik::testing::LoopbackReply reply;
        double scale;
        std::string shown;
    };
    const Case cases[] = {
        {"/face.png", {.body = pngBytes(40, 20, Qt::red), .contentType = "image/png"}, 2, "loaded 20x10"},
        {"/missing.png", {.status = 404}, 1, "failed"},
        {"/not-an-image", {.body = "hello"}, 1, "failed"},
    };
    for (const auto& c : cases) {
        // The server answers only once the test has seen the placeholder.
        std::promise<void> answer;
        std::shared_future<void> answered = answer.get_future().share();
        // A shared future can be copied, so the handler holding it can be too and does not depend
        // on the loop's locals.
        server.handle(c.path, [answered, reply = c.reply](const tarvik::testing::LoopbackRequest&) {
            answered.wait();
            return reply;
        });
        TestHost host(AsyncImage(server.url(c.path), c.scale, phaseText));
        EXPECT_TRUE(host.contains(text("loading")));
        // Has to come before the wait below: until then the handler is blocked and no result can
        // be posted.
        answer.set_value();
        ASSERT_TRUE(host.waitForPosted());
        EXPECT_TRUE(host.contains(text(c.shown))) << c.path;
    }
}

TEST(AsyncImage, AnAddressLoadsOnceAndIsThenShownAtOnce)
{
    LoopbackServer server;
    server.reply("/logo.png", {.body = pngBytes(8, 8, Qt::blue), .contentType = "image/png"});
    {
        // The inner scope destroys this host, so the second one cannot borrow the picture from a
        // view still on screen.
        TestHost first(AsyncImage(server.url("/logo.png")));
        ASSERT_TRUE(first.waitForPosted());
        EXPECT_EQ(first.find(kind("Image")).frame().width, 8);
    }
    TestHost second(AsyncImage(server.url("/logo.png"), 1, phaseText));
    // No wait comes first: the picture must be there at once, and the request count confirms that
    // nothing was fetched again.
    EXPECT_TRUE(second.contains(text("loaded 8x8")));
    EXPECT_EQ(server.requests().size(), 1u);
}

namespace {

std::uint32_t pngChunkCrc(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // Works through the byte from its lowest bit. `0u - (crc & 1u)` is all ones when the bit
        // shifted out is 1 and zero otherwise, so the polynomial is mixed in just in the first
        // case, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Puts the most significant byte first, as PNG requires: 9000 is 0x2328 and becomes 00 00 23 28.
std::string bigEndian(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// The length counts the data alone, while the checksum covers the type as well, so an empty IEND
// has length 0 and still a checksum over its four letters.
std::string pngChunk(std::string_view type, std::string_view data)
{
    const std::string typed = std::string(type) + std::string(data);
    return bigEndian(std::uint32_t(data.size())) + typed + bigEndian(pngChunkCrc(typed));
}

// A well-formed grey picture of `side` by `side` pixels, all black: a file of a few kilobytes
// per million pixels.
std::string vastGreyPng(int side)
{
    // One byte per pixel plus a leading filter byte for each row, where zero means unfiltered:
    // side 100 takes 100 * 101 = 10100 bytes.
    const QByteArray rows(qsizetype(side) * (side + 1), '\0');
    const QByteArray packed = qCompress(rows, 9).mid(4); // the zlib stream, without Qt's length prefix
    std::string header = bigEndian(std::uint32_t(side)) + bigEndian(std::uint32_t(side));
    // The explicit length keeps the zero bytes; without it the string would end at the first one.
    header += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", std::string_view(packed.constData(), std::size_t(packed.size()))) + pngChunk("IEND", "");
}

} // namespace

// Pictures named by outside data: an answer that never ends, and a small file that decodes to a
// vast image. Neither is held; both fail.
TEST(AsyncImage, RefusesAnEndlessAnswerAndAPictureOfTooManyPixels)
{
    LoopbackServer server;
    const auto endless = server.stream("/endless.png", {.contentType = "image/png"});
    const std::string mebibyte(std::size_t(1) << 20, 'x');
    // A proper picture leads the answer, so the failure has to come from the 48 MiB that follow
    // and the end that does not.
    endless->push(pngBytes(4, 4, Qt::red));
    for (int piece = 0; piece < 48; ++piece)
        endless->push(mebibyte);
    // 9000 by 9000 is 81 million pixels, while the check below keeps the file under 1 MiB, so the
    // case is about pixels and not length.
    const std::string vast = vastGreyPng(9000);
    ASSERT_LT(vast.size(), std::size_t(1) << 20);
    server.reply("/vast.png", {.body = vast, .contentType = "image/png"});
    // The same generator at 100 by 100 must load, which shows that the vast file fails for its
    // size and not for a malformed structure.
    server.reply("/small.png", {.body = vastGreyPng(100), .contentType = "image/png"});
    for (const auto& [path, shown] : {std::pair<std::string, std::string>{"/endless.png", "failed"},
                                      {"/vast.png", "failed"},
                                      {"/small.png", "loaded 100x100"}}) {
        TestHost host(AsyncImage(server.url(path), 1, phaseText));
        ASSERT_TRUE(host.waitForPosted(std::chrono::seconds(60))) << path;
        EXPECT_TRUE(host.contains(text(shown))) << path;
    }
    // Ended after the loop, so the answer was still open when its failure was shown.
    endless->finish();
}

// A caller's own bounds: the bytes of the file and the pixels it decodes to, also for a picture
// already in the cache.
TEST(AsyncImage, KeepsWithinTheLimitsItIsGiven)
{
    LoopbackServer server;
    const std::string small = vastGreyPng(50);
    server.reply("/small.png", {.body = small, .contentType = "image/png"});
    server.reply("/many-pixels.png", {.body = vastGreyPng(100), .contentType = "image/png"});
    server.reply("/long-file.png", {.body = small + std::string(2000, '\0'), .contentType = "image/png"});
    // small.png passes both bounds with 50 * 50 = 2500 pixels. many-pixels.png has 10000, over
    // 5000, and long-file.png is the small picture with 2000 bytes appended: over 1000 bytes, but
    // still 2500 pixels.
    const AsyncImageLimits limits{.maxBytes = 1000, .maxPixels = 5000};
    ASSERT_LT(small.size(), limits.maxBytes);
    for (const auto& [path, shown] : {std::pair<std::string, std::string>{"/small.png", "loaded 50x50"},
                                      {"/many-pixels.png", "failed"},
                                      {"/long-file.png", "failed"}}) {
        TestHost host(AsyncImage(server.url(path), 1, limits, phaseText));
        ASSERT_TRUE(host.waitForPosted()) << path;
        EXPECT_TRUE(host.contains(text(shown))) << path;
    }
    // The address that failed under the tight limits loads without them, so that failure must not
    // stick. This also puts the picture in the cache, where the next host meets it and must refuse
    // it without a wait.
    TestHost unbounded(AsyncImage(server.url("/many-pixels.png"), 1, phaseText));
    ASSERT_TRUE(unbounded.waitForPosted());
    EXPECT_TRUE(unbounded.contains(text("loaded 100x100")));
    TestHost cached(AsyncImage(server.url("/many-pixels.png"), 1, limits, phaseText));
    EXPECT_TRUE(cached.contains(text("failed")));
}

TEST(AsyncImage, NoAddressStaysEmptyAndFetchesNothing)
{
    TestHost host(AsyncImage(std::nullopt, 1, phaseText));
    EXPECT_FALSE(host.waitForPosted(std::chrono::milliseconds(0)));
    EXPECT_TRUE(host.contains(text("loading")));
}

TEST(AspectRatio, FitAndFillKeepTheRatioInsideOrAcrossTheOfferedSize)
{
    struct Case {
        std::optional<double> ratio;
        ContentMode mode;
        Size offered;
        Size expected;
    };
    // The content without a ratio of its own: a resizable 40x20 image (ratio 2).
    const Case cases[] = {
        {std::nullopt, ContentMode::fit, {100, 100}, {100, 50}},
        {std::nullopt, ContentMode::fill, {100, 100}, {200, 100}},
        {0.5, ContentMode::fit, {100, 100}, {50, 100}},
        {0.5, ContentMode::fill, {100, 100}, {100, 200}},
        {2.0, ContentMode::fit, {300, 100}, {200, 100}},
    };
    LoadedImage image(std::make_shared<QImage>(40, 20, QImage::Format_ARGB32), 1);
    // Fit takes the largest box of the ratio inside the offer, fill the smallest that covers it.
    // For ratio 2 in 100 by 100, fit is limited by width, 100 by 50, and fill by height, 200 by
    // 100. In 300 by 100 fit is limited by height, 200 by 100.
    for (const auto& c : cases) {
        TestHost host(ZStack({image.view(true).aspectRatio(c.ratio, c.mode)})
                          .frame({.width = c.offered.width, .height = c.offered.height}),
                      {400, 400});
        Rect f = host.find(kind("Image")).frame();
        EXPECT_EQ(f.size(), c.expected);
        // Centred in the offered space, whether it overflows or not.
        EXPECT_DOUBLE_EQ(f.midX(), 200);
        EXPECT_DOUBLE_EQ(f.midY(), 200);
    }
}

TEST(AsyncImage, SampleRendersAtScaleTwo)
{
    QImage picture(160, 80, QImage::Format_ARGB32);
    {
        // The block ends the painter before the picture is encoded.
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 160, 80);
        sky.setColorAt(0, QColor(0x2a, 0x6d, 0xf4));
        sky.setColorAt(1, QColor(0xff, 0xb3, 0x47));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(Qt::white);
        // The disc sits at the exact centre of the picture, so fitting and cropping both leave it
        // in the middle of the frame.
        painter.drawEllipse(QPointF(80, 40), 24, 24);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    LoopbackServer server;
    server.reply("/picture.png", {.body = bytes.toStdString(), .contentType = "image/png"});

    {
        // Loaded once here, the picture comes from the cache in the sample below, drawn at once.
        TestHost loader(AsyncImage(server.url("/picture.png")));
        ASSERT_TRUE(loader.waitForPosted());
    }
    auto shown = [&](ContentMode mode) {
        return AsyncImage(
                   server.url("/picture.png"), 1,
                   [mode](const LoadedImage& image) { return image.view(true).aspectRatio(std::nullopt, mode); },
                   [] { return View(Color::grey(0.9)); })
            .frame({.width = 100, .height = 100})
            .clipped()
            .background(Color::grey(0.85));
    };
    auto widthBar = GeometryReader([](const GeometryProxy& proxy) -> View {
        return Capsule().fill(Color::hex(0x2a6df4)).frame({.width = proxy.size.width / 2, .height = 6});
    });
    TestHost host(VStack({HStack({shown(ContentMode::fit).id("fit"), shown(ContentMode::fill).id("fill"),
                                  AsyncImage(std::nullopt).frame({.width = 100, .height = 100})}),
                          widthBar.frame({.height = 6})})
                      .padding(16)
                      .background(Color::white),
                  {360, 160});
    writeRender(host, "images");
    // Fitted, the wide picture leaves the background above it; filled, it reaches the top edge.
    // Both show the white disc at their centre.
    host.setScale(2);
    const QImage image = host.render();
    const Rect fit = host.find(id("fit")).frame(), fill = host.find(id("fill")).frame();
    // Matches the backing grey, 0.85 * 255 or about 217; the placeholder's 0.9 gives about 230 and
    // does not pass for it.
    const auto isGrey = [](QColor colour) {
        return colour.red() == colour.green() && colour.green() == colour.blue() && std::abs(colour.red() - 217) <= 1;
    };
    // At ratio 2 the fitted picture is 100 by 50, leaving 25 points free above it, so 5 down is
    // background; filled it is 200 by 100, clipped, and covers that point.
    EXPECT_TRUE(isGrey(tarvik::testing::pixelAt(image, fit.midX(), fit.y + 5, 2)));
    EXPECT_FALSE(isGrey(tarvik::testing::pixelAt(image, fill.midX(), fill.y + 5, 2)));
    for (const Rect& frame : {fit, fill})
        EXPECT_EQ(tarvik::testing::pixelAt(image, frame.midX(), frame.midY(), 2), QColor(Qt::white));
}

namespace image_tests {

// A picture of two halves, red and blue, drawn 40 points square at `x` on white.
struct ShrunkPicture {
    LoadedImage image;
    // Read while building the body, so a new value moves the picture in the next render. It must
    // outlive the host.
    Tracked<double>* x;
    View body() const
    {
        return ZStack({.alignment = Alignment::topLeading},
                      {View(Color::white), image.view(true).frame({.width = 40, .height = 40}).offset(x->get(), 10)})
            .frame({.width = 120, .height = 60});
    }
};

} // namespace image_tests

// A large picture drawn small is shrunk once and kept: drawn again in a later frame, moved, it
// still fills exactly its frame, its halves where they belong, at either scale.
TEST(LoadedImage, ShrunkPictureFillsItsFrameAcrossFrames)
{
    auto picture = std::make_shared<QImage>(256, 256, QImage::Format_ARGB32);
    picture->fill(Qt::red);
    // The temporary painter is gone at the end of the statement, so painting is finished before
    // the picture is shown.
    QPainter(picture.get()).fillRect(128, 0, 128, 256, Qt::blue);
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Tracked<double> x{10.0};
        TestHost host(image_tests::ShrunkPicture{LoadedImage(picture, 1), &x}, {120, 60});
        host.setScale(scale);
        // At 10 the picture covers x 10 to 50 with its halves meeting at 30: 20 is red, 40 blue,
        // and 8 and 52, two points outside, stay white. The second pass reuses the host, at 50 to
        // 90.
        for (const double at : {10.0, 50.0}) {
            x = at;
            const QImage drawn = host.render();
            EXPECT_EQ(tarvik::testing::pixelAt(drawn, at + 10, 30, scale), QColor(Qt::red));
            EXPECT_EQ(tarvik::testing::pixelAt(drawn, at + 30, 30, scale), QColor(Qt::blue));
            EXPECT_EQ(tarvik::testing::pixelAt(drawn, at - 2, 30, scale), QColor(Qt::white));
            EXPECT_EQ(tarvik::testing::pixelAt(drawn, at + 42, 30, scale), QColor(Qt::white));
            EXPECT_EQ(tarvik::testing::pixelAt(drawn, at + 20, 8, scale), QColor(Qt::white));
        }
    }
}

TEST(LoadedImage, AFileIsReadWhateverItsExtensionSays)
{
    tarvik::testing::TempFolder folder;
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    const std::string bytes(png.constData(), std::size_t(png.size()));
    const struct {
        const char* name;
        std::string bytes;
        // The 20 bytes of broken.png hold the 8-byte signature and the start of the first chunk,
        // so it begins like a PNG and still cannot be decoded.
        bool reads;
    } cases[] = {
        {"named.png", bytes, true},
        {"misnamed.jpg", bytes, true},
        {"unnamed", bytes, true},
        {"broken.png", bytes.substr(0, 20), false},
        {"text.png", "not a picture", false},
    };
    for (const auto& file : cases) {
        // Scale 2 turns 6 by 4 pixels into 3 by 2 points.
        const auto image = LoadedImage::fromFile(folder.write(file.name, file.bytes), 2);
        ASSERT_EQ(image.has_value(), file.reads) << file.name;
        if (file.reads) {
            EXPECT_EQ(image->size(), (Size{3, 2})) << file.name;
        }
    }
}
