#pragma once

class QWindow;

namespace tarvik::views::detail {

class Graph;

// Shows `graph`'s accessibility elements (labels, values, hints, traits and actions) to the
// desktop's assistive technologies as the accessible children of `window`.
void exportAccessibility(QWindow& window, Graph& graph);
// Tells assistive technologies what changed among the window's elements since the last call: their
// set and order, and each one's name, description and state.
void accessibilityChanged(QWindow& window);

} // namespace tarvik::views::detail
