#pragma once

#include <optional>
#include <string_view>

namespace tarvik {

// The number a whole text spells in the C locale ("2.5", "-3", "1e3", "inf"), whatever the
// process's locale; nothing when any part of the text, white space included, is not the number.
std::optional<double> readWholeNumber(std::string_view text);

} // namespace tarvik
