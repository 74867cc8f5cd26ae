#pragma once

#include "TarvikViews/Color.hpp"
#include "TarvikViews/Font.hpp"

// The main window family's own colours and fonts. They are fixed values: the person's theme does
// not change them.
namespace Dad {

using tarvik::views::Color;

inline constexpr Color canvas = Color::white;
inline constexpr Color panelWarm = Color::rgb(0.973, 0.969, 0.961);
inline constexpr Color ink = Color::rgb(0.09, 0.09, 0.102);
inline constexpr Color inkSecondary = Color::black.opacity(0.55);
inline constexpr Color inkTertiary = Color::black.opacity(0.42);
inline constexpr Color hairline = Color::black.opacity(0.07);
inline constexpr Color fill = Color::black.opacity(0.05);
inline constexpr Color fillHover = Color::black.opacity(0.09);
inline constexpr Color action = ink;
inline constexpr Color onAction = Color::white;
inline constexpr Color hired = Color::rgb(0.18, 0.65, 0.42);
inline constexpr Color badge = Color::rgb(0.9, 0.26, 0.21);

namespace Font {

using Weight = tarvik::views::Font::Weight;
using Design = tarvik::views::Font::Design;

inline constexpr tarvik::views::Font title = tarvik::views::Font::system(22, Weight::semibold);
inline constexpr tarvik::views::Font row = tarvik::views::Font::system(13, Weight::medium);
inline constexpr tarvik::views::Font rowSub = tarvik::views::Font::system(11.5);
inline constexpr tarvik::views::Font body = tarvik::views::Font::system(13.5);
inline constexpr tarvik::views::Font caption = tarvik::views::Font::system(11);
inline constexpr tarvik::views::Font mono = tarvik::views::Font::system(11, Weight::regular, Design::monospaced);
inline constexpr tarvik::views::Font section = tarvik::views::Font::system(10.5, Weight::semibold);

} // namespace Font

} // namespace Dad
