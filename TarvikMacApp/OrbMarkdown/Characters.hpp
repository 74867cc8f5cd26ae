#pragma once

#include <string_view>

namespace tarvik::orb {

// The text without the white space (Unicode space separators and the tab) at its ends; line
// breaks are not white space here.
std::string_view trimmedWhitespace(std::string_view text);

} // namespace tarvik::orb
