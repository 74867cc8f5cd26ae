#pragma once

#include "TarvikViews/Path.hpp"
#include "TarvikViews/Shape.hpp"

// The curved arrow of the installer background: a shaft that tapers from a hairline at its tail
// to a thick end under a rounded head pointing right. Drawn as a shape, it fills with the
// foreground style and takes all the space it is offered.
struct TarvikDragArrow {
    static tarvik::views::Path path(tarvik::views::Rect in);

    tarvik::views::Shape body() const;
};
