#pragma once

#include "TarvikViews/View.hpp"

namespace tarvik::views::detail {

class Graph;
class Node;

// Performs the action of the view whose keyboard shortcut `press` is; false when none is.
bool performKeyboardShortcut(Graph& graph, const KeyPress& press);
// Opens the context menu of the view under `point` (a secondary click); false when it has none.
bool openContextMenu(Graph& graph, Point point);
// Whether `press` asks for the focused view's context menu: the Menu key, or Shift-F10.
bool isContextMenuKey(const KeyPress& press);
// Opens, at its view, the context menu of `scope` or of the first view inside it that has one, as
// the keyboard does; false when none has one.
bool openContextMenuWithin(Node& scope);

} // namespace tarvik::views::detail
