/*
 * Reads colour texts into channel fractions and derives hue, saturation, brightness and luminance
 * from them. Both derived functions go through rgba, so they accept and refuse the same texts, and
 * neither uses alpha.
 */
#include "TarvikUI/DesignSystem/ColorMath.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

bool isAsciiHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Fullwidth 0-9, A-F and a-f: U+FF10-FF19, U+FF21-FF26, U+FF41-FF46 in UTF-8.
bool isFullwidthHexDigit(std::string_view cluster)
{
    // All these characters take three bytes and begin with EF; the second byte selects the block
    // and the third the character.
    if (cluster.size() != 3 || static_cast<unsigned char>(cluster[0]) != 0xEF)
        return false;
    const auto second = static_cast<unsigned char>(cluster[1]);
    const auto third = static_cast<unsigned char>(cluster[2]);
    if (second == 0xBC)
        return (third >= 0x90 && third <= 0x99) || (third >= 0xA1 && third <= 0xA6);
    if (second == 0xBD)
        return third >= 0x81 && third <= 0x86;
    return false;
}

// Expects a character that passed isAsciiHexDigit; the last line takes whatever is left to be A to
// F.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

} // namespace

// Other characters are skipped wherever they stand, so "#1a2" yields the digits 1a2, which double
// to 11aa22.
std::optional<TarvikColorMath::RGBA> TarvikColorMath::rgba(std::string_view text)
{
    // Trimming and upper-casing cannot change which characters are hexadecimal digits, so the
    // digits are simply collected in order.
    std::string digits;
    bool unreadable = false;
    for (std::string_view cluster : tarvik::text::graphemes(text)) {
        if (cluster.size() == 1 && isAsciiHexDigit(cluster[0]))
            digits.push_back(cluster[0]);
        else if (isFullwidthHexDigit(cluster))
            unreadable = true; // counts as a digit but can never be read as a number
    }
    // One fullwidth digit refuses the whole text, even if enough ordinary digits surround it.
    if (unreadable)
        return std::nullopt;
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // Eight digits need 32 bits, so the value cannot overflow.
    uint64_t v = 0;
    for (char c : digits)
        v = v * 16 + static_cast<uint64_t>(hexValue(c));
    // Six digits mean an opaque colour: 336699 gives 51, 102 and 153, that is 0.2, 0.4 and 0.6.
    if (digits.size() == 6)
        return RGBA{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, 1.0};
    return RGBA{((v >> 24) & 255) / 255.0, ((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}

std::optional<TarvikColorMath::HSB> TarvikColorMath::components(std::string_view text)
{
    const auto c = rgba(text);
    if (!c)
        return std::nullopt;
    const double max = std::max({c->red, c->green, c->blue});
    const double min = std::min({c->red, c->green, c->blue});
    const double delta = max - min;
    double hue = 0;
    // Greys have no spread between channels; they keep hue 0 and avoid a division by zero. For
    // 336699 blue is largest, so h is (0.2 - 0.4) / 0.4 + 4 = 3.5 and the hue about 0.583.
    if (delta > 0) {
        double h;
        if (max == c->red)
            h = (c->green - c->blue) / delta;
        else if (max == c->green)
            h = (c->blue - c->red) / delta + 2;
        else
            h = (c->red - c->green) / delta + 4;
        hue = h / 6;
        // Happens when red is largest and blue exceeds green: ff0080 gives about -0.084, which
        // wraps to 0.916.
        if (hue < 0)
            hue += 1;
    }
    // Black has a maximum of 0 and would divide by zero, so its saturation is set to 0.
    return HSB{hue, max == 0 ? 0 : delta / max, max};
}

double TarvikColorMath::luminance(std::string_view text)
{
    const auto c = rgba(text);
    if (!c)
        return 0.5;
    // Undoes the sRGB transfer curve before weighting. The weights add up to 1, so black gives 0
    // and white 1.
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c->red) + 0.7152 * linear(c->green) + 0.0722 * linear(c->blue);
}
