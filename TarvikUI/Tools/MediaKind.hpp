#pragma once

#include <string>
#include <string_view>

// The kind of a linked file, by its extension alone. Unrelated to the kind of thing a media job
// makes.
enum class TarvikLinkedFileKind { audio, video, image, other };

namespace tarvik {

TarvikLinkedFileKind linkedFileKind(std::string_view url);

// Seconds as "m:ss", minutes not capped; "0:00" for anything not a positive number.
std::string minutesAndSeconds(double seconds);

} // namespace tarvik
