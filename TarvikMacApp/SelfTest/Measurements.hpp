#pragma once

#include "TarvikViews/View.hpp"

#include <optional>
#include <string>
#include <string_view>

// What the visual self test measures of a drawn picture. Each call draws off screen, reads the
// pixels once and keeps nothing; none of them prints or changes application state. Main thread only.
namespace TarvikMacSelfTest {

// The share of pixels that are not near-white when `view` is drawn on white in a side × side
// square at one pixel per point; -1 when nothing could be drawn.
double ink(const tarvik::views::View& view, double side);
// The colour of the centre pixel of `view` drawn on magenta in a 40-point square, as
// "r255 g0 b255"; "no image" when nothing could be drawn.
std::string centre(const tarvik::views::View& view);
// One brightness number for a centre-colour text; -1 for a text that does not hold exactly three
// numbers ("no image" among them).
int luma(std::string_view centreText);
// What signs the running executable: "unreadable" when it cannot be read, else "unsigned" (this
// desktop's executables carry no code signature).
std::string signature();

// Where, in points, the first dark opaque pixel right of the 46-point leading column lies when
// `row` is drawn 244 points wide and `height` high at scale 2; nothing when there is none.
std::optional<int> titleStart(const tarvik::views::View& row, double height);
// How far apart the titles of an agent row (44 points high) and a chat row (28 high) start;
// nothing when either title cannot be found.
std::optional<int> titleColumnGap(const tarvik::views::View& agentRow, const tarvik::views::View& chatRow);
// The same for the main sidebar's own rows: an agent face and a chat dot before "Ambrel".
std::optional<int> titleColumnGap();

} // namespace TarvikMacSelfTest
