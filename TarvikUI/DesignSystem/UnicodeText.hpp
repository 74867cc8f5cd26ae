#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The user-perceived characters (extended grapheme clusters) of UTF-8 text, in order, each a view
// into `text`. Invalid UTF-8 is split byte by byte rather than rejected.
std::vector<std::string_view> graphemeClusters(std::string_view text);

// Full Unicode lower-casing, independent of any locale.
std::string lowercased(std::string_view text);

} // namespace tarvik
