/*
 * Turns hue, saturation and brightness, or hexadecimal text, into colours. The stricter text
 * readers share one parser that trims, checks the length and returns the number, after which each
 * reader cuts the number into bytes; the tokens' reader relies on TarvikColorMath instead. Text
 * that does not fit gives nothing rather than a fallback colour.
 */
#include "TarvikUI/DesignSystem/HexColor.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/ColorMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarvik {

views::Color colorFromHSB(double hue, double saturation, double brightness, double opacity)
{
    // Wraps the hue into one turn and spreads it over six sectors: -0.25 becomes 0.75, then 4.5,
    // which is halfway through sector 4.
    const double h = (hue - std::floor(hue)) * 6;
    // A tiny negative hue can round up to a full turn, making h exactly 6; the remainder brings it
    // back to sector 0.
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    // p is the lowest channel, q falls and t rises across a sector. Hue 0.25 at full saturation
    // and brightness gives sector 1 and f 0.5, hence red 0.5, green 1, blue 0.
    const double p = brightness * (1 - saturation);
    const double q = brightness * (1 - saturation * f);
    const double t = brightness * (1 - saturation * (1 - f));
    switch (sector) {
    case 0: return {brightness, t, p, opacity};
    case 1: return {q, brightness, p, opacity};
    case 2: return {p, brightness, t, opacity};
    case 3: return {p, q, brightness, opacity};
    case 4: return {t, p, brightness, opacity};
    default: return {brightness, p, q, opacity};
    }
}

std::optional<views::Color> colorFromTarvikHex(std::string_view text)
{
    const auto c = TarvikColorMath::rgba(text);
    if (!c)
        return std::nullopt;
    return views::Color{c->red, c->green, c->blue, c->alpha};
}

namespace {

// The text between spaces and tabs and after one leading "#", read as an unsigned number in base
// 16 the way the standard integer parse does: an optional sign, then base-16 digits (a minus sign
// only before digits that are all zero), with the number of characters it had. Nothing unless that
// number is one of `digitCounts`.
struct HexValue {
    uint64_t value;
    std::size_t length;
};
std::optional<HexValue> hexValue(std::string_view text, std::initializer_list<std::size_t> digitCounts)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    // The length is taken before the sign is removed, so a sign counts: "+12345" passes as six
    // characters with five digits.
    const std::size_t length = text::graphemeCount(text);
    if (std::find(digitCounts.begin(), digitCounts.end(), length) == digitCounts.end())
        return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    // No overflow is possible: at most eight digits get this far, which is 32 bits.
    uint64_t n = 0;
    for (char c : digits) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        n = n * 16 + static_cast<uint64_t>(v);
    }
    // "-00000" is accepted as zero, "-00001" is not.
    if (negative && n != 0)
        return std::nullopt;
    return HexValue{n, length};
}

} // namespace

std::optional<views::Color> colorFromHex(std::string_view text)
{
    const auto hex = hexValue(text, {6});
    if (!hex)
        return std::nullopt;
    const uint64_t n = hex->value;
    // "FF8000" gives 1, 128 / 255 and 0.
    return views::Color{((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0, (n & 0xFF) / 255.0, 1};
}

std::optional<views::Color> colorFromHexWithAlpha(std::string_view text)
{
    const auto hex = hexValue(text, {6, 8});
    if (!hex)
        return std::nullopt;
    // The length must decide, not the value, because "00FF8000" and "FF8000" are the same number.
    // Six digits mean full opacity.
    if (hex->length == 6)
        return colorFromHex(text);
    const uint64_t n = hex->value;
    return views::Color{((n >> 24) & 0xFF) / 255.0, ((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0,
                        (n & 0xFF) / 255.0};
}

} // namespace tarvik
