#pragma once

#include "TarvikViews/Color.hpp"
#include "TarvikViews/Font.hpp"

class TarvikMacTheme;
struct TarvikMacFont;

// The main window family's own colours and fonts. They follow the person's theme and interface
// font: `usePalette` sets them from the settings before the windows are drawn (main thread only),
// and until then they are the light theme's with the system font.
namespace Dad {

using tarvik::views::Color;

inline Color canvas = Color::white;
inline Color panelWarm = Color::rgb(0.973, 0.969, 0.961);
inline Color ink = Color::rgb(0.09, 0.09, 0.102);
inline Color inkSecondary = Color::black.opacity(0.55);
inline Color inkTertiary = Color::black.opacity(0.42);
inline Color hairline = Color::black.opacity(0.07);
inline Color fill = Color::black.opacity(0.05);
inline Color fillHover = Color::black.opacity(0.09);
inline Color action = ink;
inline Color onAction = Color::white;
inline constexpr Color hired = Color::rgb(0.18, 0.65, 0.42);
inline constexpr Color badge = Color::rgb(0.9, 0.26, 0.21);

namespace Font {

using Weight = tarvik::views::Font::Weight;
using Design = tarvik::views::Font::Design;

inline tarvik::views::Font title = tarvik::views::Font::system(22, Weight::semibold);
inline tarvik::views::Font row = tarvik::views::Font::system(13, Weight::medium);
inline tarvik::views::Font rowSub = tarvik::views::Font::system(11.5);
inline tarvik::views::Font body = tarvik::views::Font::system(13.5);
inline tarvik::views::Font caption = tarvik::views::Font::system(11);
inline constexpr tarvik::views::Font mono = tarvik::views::Font::system(11, Weight::regular, Design::monospaced);
inline tarvik::views::Font section = tarvik::views::Font::system(10.5, Weight::semibold);

} // namespace Font

// Sets the colours from `theme` and the fonts from `font`.
void usePalette(const TarvikMacTheme& theme, const TarvikMacFont& font);

} // namespace Dad
