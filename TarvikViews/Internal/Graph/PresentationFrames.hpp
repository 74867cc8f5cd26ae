#pragma once

#include "TarvikViews/Internal/Graph/Graph.hpp"

// Where the layers a graph presents go. The graph places them with the tree and hands a drag on a
// sheet's top edge to them, so their geometry sits with the graph; how they look is drawn with the
// sheets.

namespace tarvik::views::detail {

// The options the content of a sheet asks for; the outermost view that sets a field wins.
PresentationOptions collectPresentationOptions(Node& content);
bool hasDetents(const PresentationOptions& options);

// Where a sheet goes in a scene: with detents, on the bottom edge across the whole width at its
// detent's height (or where a drag holds it); without, centred at its content's size.
Rect sheetFrame(const Presentation& sheet, Node& content, Size scene);

// A press this close to the top edge of a sheet with more than one detent starts a drag.
bool startsSheetDrag(const Presentation& sheet, Point point);
// Settles a dragged sheet at the detent nearest to where the drag left it.
void endSheetDrag(Presentation& sheet, Size scene);

// Where a popover or menu goes: below its anchor (a popover centred on it, a menu at its leading
// edge), above it when it does not fit below, and always inside the scene.
Rect popoverFrame(const Presentation& popover, Node& content, Size scene);

} // namespace tarvik::views::detail
