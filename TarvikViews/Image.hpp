#pragma once

#include "TarvikViews/View.hpp"

#include <string>
#include <vector>

namespace tarvik::views {

// A symbol image by its platform symbol name, sized by the font and tinted by the foreground
// style. A name without a symbol is refused by offscreen hosts (and so fails a test) and drawn as
// a crossed box in a window.
View SystemImage(std::string name);
// Whether a platform symbol name has a symbol here.
bool hasSystemImage(const std::string& name);
// A symbol an app document names. Documents name symbols freely, so a name without a symbol here
// is drawn as one neutral stand-in instead of being refused.
View DocumentSymbol(const std::string& name);
// The symbol name drawn for a name a document gives (for controls that take a name, as tab items do).
std::string documentSymbolName(const std::string& name);
// Every platform symbol name that has a symbol here.
std::vector<std::string> systemImageNames();

// A bitmap image from a file; `resizable` lets it take the offered size instead of its own.
View BitmapImage(std::string path, bool resizable = false);

} // namespace tarvik::views
