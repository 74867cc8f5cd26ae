#pragma once

#include "TarvikViews/View.hpp"

// The surface behind a sheet's content: regular glass in a rectangle with 28-point continuous top
// corners and square bottom corners; while the person asks for reduced transparency, an opaque fill
// of the sheet colour in the same shape with a one-point separator outline.
struct TarvikSheetSurface {
    tarvik::views::View content;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
