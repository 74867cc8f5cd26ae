#pragma once

#include "TarvikViews/View.hpp"

// The surface of a primary action of the sidebar: a capsule of the action colour on tinted
// interactive glass, or a plain solid capsule while the person asks for reduced transparency.
// The surface follows that setting each time the view is drawn.
struct TarvikActionGlass {
    tarvik::views::View body(tarvik::views::View content, tarvik::views::ViewContext& context) const;
};

// `content` on the action glass surface.
tarvik::views::View tarvikActionGlass(tarvik::views::View content);
