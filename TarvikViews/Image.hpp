#pragma once

#include "TarvikViews/View.hpp"

#include <string>

namespace tarvik::views {

// A symbol image by its platform symbol name, sized by the font and tinted by the foreground
// style. A name without a symbol draws a visible placeholder.
View SystemImage(std::string name);
// Whether a platform symbol name has a symbol here.
bool hasSystemImage(const std::string& name);

// A bitmap image from a file; `resizable` lets it take the offered size instead of its own.
View BitmapImage(std::string path, bool resizable = false);

} // namespace tarvik::views
