#pragma once

#include "TarvikServices/AppDocument/Theme.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/Tools/DiagramLayout.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/View.hpp"

#include <memory>

// A flowchart drawn at its layered layout: outlined nodes over straight edges with arrow heads and
// labels, in a scroll view of bounded height that scrolls both ways.
struct TarvikDiagramView {
    TarvikDiagram diagram;
    std::shared_ptr<const TarvikDiagramLayout> layout;
    TarvikResolvedTheme theme;
    // The edges as the drawing keeps them: it outlives this value, which the view tree copies.
    std::shared_ptr<const std::vector<TarvikDiagramEdge>> drawnEdges;

    static constexpr double maximumHeight = 340;

    // The layout is made here, once; drawing never lays out.
    TarvikDiagramView(TarvikDiagram diagram, TarvikResolvedTheme theme);

    // Where an edge meets `frame` on its way to `facing`: the middle of the side that faces it,
    // top or bottom when the two are as far apart across as down.
    static tarvik::views::Point anchor(const tarvik::views::Rect& frame, const tarvik::views::Rect& facing);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// A rhombus through the middles of the four sides of its rectangle.
tarvik::views::Shape Diamond();
