#pragma once

#include "TarvikViews/Internal/Graph/Graph.hpp"

namespace tarvik::views::detail {

class Painter;

// The dimming behind a modal layer, the layer's surface and its content.
void drawPresentation(Painter& painter, const Presentation& presentation, Size scene);

} // namespace tarvik::views::detail
