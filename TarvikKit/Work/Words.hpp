#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The runs of letters and digits in the text, in order, as written; everything else separates them.
std::vector<std::string> letterAndDigitRuns(std::string_view text);

} // namespace tarvik
