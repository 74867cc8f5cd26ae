#pragma once

#include <string>
#include <string_view>

namespace TarvikUI {

// The kind of a linked file, by its extension alone. Unrelated to the kind of thing a media job
// makes.
enum class TarvikMediaKind { audio, video, image, other };

TarvikMediaKind mediaKind(std::string_view url);

// Seconds as "m:ss", minutes not capped; "0:00" for anything not a positive number.
std::string clock(double seconds);

} // namespace TarvikUI
