#pragma once

#include "TarvikViews/Color.hpp"

// The accent colour of the classic window and the settings sheet.
namespace TarvikMacPalette {

inline constexpr tarvik::views::Color action = tarvik::views::Color::rgb(0.13, 0.47, 0.96);

} // namespace TarvikMacPalette
