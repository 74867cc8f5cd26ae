// A stand-in for the check of names: a module's name opened as the outer part of a nested
// namespace is opened all the same.
#pragma once

namespace TarvikUI::pane {

enum class Side { left, right };

} // namespace TarvikUI::pane
