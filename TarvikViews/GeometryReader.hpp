#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

namespace tarvik::views {

enum class CoordinateSpace { local, global };

// The space a geometry reader was given: its size, and where it lies.
struct GeometryProxy {
    Size size = {};
    Rect globalFrame = {};
    Rect frame(CoordinateSpace space) const
    {
        return space == CoordinateSpace::global ? globalFrame : Rect{0, 0, size.width, size.height};
    }
};

// Takes all the space it is offered and builds its content from that space, placing the content at
// its top-leading corner. The content is built again whenever the space changes.
View GeometryReader(std::function<View(const GeometryProxy&)> content);

} // namespace tarvik::views
