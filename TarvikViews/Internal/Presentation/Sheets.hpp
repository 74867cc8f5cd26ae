#pragma once

#include "TarvikViews/Internal/Graph/Graph.hpp"

namespace tarvik::views::detail {

class Painter;

// The options the content of a sheet asks for; the outermost view that sets a field wins.
PresentationOptions collectPresentationOptions(Node& content);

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

// The dimming behind a modal layer, the layer's surface and its content.
void drawPresentation(Painter& painter, const Presentation& presentation, Size scene, bool dark);

} // namespace tarvik::views::detail
