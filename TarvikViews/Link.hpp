#pragma once

#include "TarvikViews/View.hpp"

#include <string>

namespace tarvik::views {

// A title in the link colour that opens `url` through the shared URL opener when clicked. A link
// whose address is not absolute is disabled.
View Link(std::string title, std::string url);
View Link(View label, std::string url);

} // namespace tarvik::views
