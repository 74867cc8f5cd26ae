#include "TarvikUI/DesignSystem/HexColor.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/AppDocument/ColorMath.hpp"

#include <cmath>
#include <cstdint>

namespace tarvik {

views::Color colorFromHSB(double hue, double saturation, double brightness, double opacity)
{
    const double h = (hue - std::floor(hue)) * 6;
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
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

std::optional<views::Color> colorFromHex(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text::graphemeCount(text) != 6)
        return std::nullopt;
    // Read as an unsigned 32-bit number: an optional sign, then base-16 digits. A minus sign is
    // only readable when the digits are all zero.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    uint32_t n = 0;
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
        n = n * 16 + static_cast<uint32_t>(v);
    }
    if (negative && n != 0)
        return std::nullopt;
    return views::Color{((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0, (n & 0xFF) / 255.0, 1};
}

} // namespace tarvik
