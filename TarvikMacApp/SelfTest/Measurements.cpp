#include "TarvikMacApp/SelfTest/Measurements.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/OrbTheme/OrbRowParts.hpp"
#include "TarvikMacApp/OrbTheme/OrbSidebarRow.hpp"
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Stacks.hpp"

#include <QImage>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <vector>

using namespace tarvik::views;

namespace TarvikMacSelfTest {

namespace {

constexpr int centreSide = 40;
constexpr double rowWidth = 244;
constexpr double titleScale = 2;
// The first 46 points hold the 34-point face or dot, never the title.
constexpr int firstTitleColumn = 92;

// The picture drawn, ARGB32 premultiplied, or nothing when the renderer gave none (a symbol it
// does not know included).
std::optional<QImage> draw(const View& view, Size size, double scale)
{
    try {
        ImageHost host(view, size, scale);
        QImage image = host.render();
        if (image.isNull())
            return std::nullopt;
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A pixel is blank only when red, green and blue are each 230 or more; alpha is not looked at.
bool isInk(QRgb pixel)
{
    return qRed(pixel) <= 229 || qGreen(pixel) <= 229 || qBlue(pixel) <= 229;
}

} // namespace

double ink(const View& view, double side)
{
    const int whole = int(side);
    const auto image = draw(ZStack({View(Color::white), view}).frame({.width = double(whole), .height = double(whole)}),
                            {double(whole), double(whole)}, 1);
    if (!image || whole <= 0)
        return -1;
    // Pixels the picture does not reach stay zero, which is black: ink.
    const int width = std::min(image->width(), whole);
    const int height = std::min(image->height(), whole);
    long long count = (long long)whole * whole - (long long)width * height;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        for (int x = 0; x < width; ++x)
            count += isInk(row[x]);
    }
    return double(count) / (double(whole) * double(whole));
}

std::string centre(const View& view)
{
    const double side = centreSide;
    const auto image = draw(ZStack({View(Color::rgb(1, 0, 1)), view}).frame({.width = side, .height = side}),
                            {side, side}, 1);
    if (!image)
        return "no image";
    const int middle = centreSide / 2;
    const QRgb pixel = middle < image->width() && middle < image->height() ? image->pixel(middle, middle) : 0;
    return "r" + std::to_string(qRed(pixel)) + " g" + std::to_string(qGreen(pixel)) + " b" +
           std::to_string(qBlue(pixel));
}

int luma(std::string_view centreText)
{
    std::vector<int> numbers;
    std::size_t at = 0;
    while (at < centreText.size()) {
        const std::size_t end = std::min(centreText.find(' ', at), centreText.size());
        const std::string_view piece = centreText.substr(at, end - at);
        at = end + 1;
        if (piece.size() < 2)
            continue;
        const std::string_view digits = piece.substr(1);
        // A number too large for an int is not read, like any other piece that is not one.
        int number = 0;
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc() && stop == digits.data() + digits.size())
            numbers.push_back(number);
    }
    if (numbers.size() != 3)
        return -1;
    // The weights add up to 1000, so the result is an int again.
    const long long weighted = 299LL * numbers[0] + 587LL * numbers[1] + 114LL * numbers[2];
    return int(weighted / 1000);
}

std::string signature()
{
    std::ifstream executable("/proc/self/exe", std::ios::binary);
    if (!executable || executable.get() == std::ifstream::traits_type::eof())
        return "unreadable";
    return "unsigned";
}

std::optional<int> titleStart(const View& row, double height)
{
    const auto image = draw(row.frame({.width = rowWidth, .height = height}), {rowWidth, height}, titleScale);
    if (!image)
        return std::nullopt;
    for (int x = firstTitleColumn; x < image->width(); ++x) {
        for (int y = 0; y < image->height(); ++y) {
            const QRgb pixel = qUnpremultiply(image->pixel(x, y));
            // Brightness as the HSB value: the largest of the three components.
            const int value = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            if (value < 0.45 * 255 && qAlpha(pixel) > 0.5 * 255)
                return x / int(titleScale);
        }
    }
    return std::nullopt;
}

std::optional<int> titleColumnGap(const View& agentRow, const View& chatRow)
{
    const auto agent = titleStart(agentRow, 44);
    const auto chat = titleStart(chatRow, 28);
    if (!agent || !chat)
        return std::nullopt;
    return std::abs(*agent - *chat);
}

std::optional<int> titleColumnGap()
{
    const View agentRow = OrbSidebarRow{
        .leading = TarvikAgentFace{.id = "orb", .size = 34, .teams = {}},
        .title = "Ambrel",
        .leadingWidth = 34,
        .height = 44,
    };
    const View chatRow = OrbSidebarRow{
        .leading = OrbChatDot{.unread = false},
        .title = "Ambrel",
        .leadingWidth = 34,
    };
    return titleColumnGap(agentRow, chatRow);
}

} // namespace TarvikMacSelfTest
