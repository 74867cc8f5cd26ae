#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikMacApp/Library/MacTheme.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Text.hpp"

#include <string>

// The greys the Mac sheets draw text and lines in: near white on the dark themes, near black on
// the light ones.
enum class TarvikMacTone { primary, secondary, tertiary, hairline };

tarvik::views::Color macTone(TarvikMacTone tone, const TarvikMacTheme& theme);

// A text of a Mac sheet in the settings' font at `size` (the weight shapes the system font only)
// and in a tone of the settings' theme.
tarvik::views::Text macText(std::string text, const TarvikMacSettings& settings, double size,
                            tarvik::views::Font::Weight weight, TarvikMacTone tone);
