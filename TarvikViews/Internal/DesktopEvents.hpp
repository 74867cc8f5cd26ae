#pragma once

#include "TarvikViews/View.hpp"

namespace tarvik::views::detail {

class Graph;

// Performs the action of the view whose keyboard shortcut `press` is; false when none is.
bool performKeyboardShortcut(Graph& graph, const KeyPress& press);
// Opens the context menu of the view under `point` (a secondary click); false when it has none.
bool openContextMenu(Graph& graph, Point point);

} // namespace tarvik::views::detail
