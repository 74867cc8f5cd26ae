#pragma once

#include "TarvikViews/Text.hpp"

#include <string_view>

namespace tarvik {

// A text view showing the localized text of `key` verbatim: not looked up again, not read as
// markdown.
views::Text l10nText(std::string_view key);

} // namespace tarvik
