#pragma once

#include "TarvikViews/Color.hpp"

#include <optional>
#include <string_view>

namespace tarvik {

// Hue as a fraction of a full turn, saturation and brightness from 0 to 1.
views::Color colorFromHSB(double hue, double saturation, double brightness, double opacity = 1);

// The design tokens' reader: three, six or eight hexadecimal digits, every other character
// skipped; nothing for any other count.
std::optional<views::Color> colorFromTarvikHex(std::string_view text);

// The agent looks' reader: exactly six hexadecimal digits after trimming spaces and tabs and one
// leading "#".
std::optional<views::Color> colorFromHex(std::string_view text);
// The same with six or eight digits; of eight, the last two are the opacity.
std::optional<views::Color> colorFromHexWithAlpha(std::string_view text);

} // namespace tarvik
