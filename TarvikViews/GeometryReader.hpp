#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::views {

enum class CoordinateSpace { local, global };

// The space a geometry reader was given: its size, and where it lies.
struct GeometryProxy {
    Size size = {};
    Rect globalFrame = {};
    // The named coordinate spaces around the reader, nearest first, with where each lies.
    std::vector<std::pair<std::string, Rect>> namedSpaces = {};

    Rect frame(CoordinateSpace space) const
    {
        return space == CoordinateSpace::global ? globalFrame : Rect{0, 0, size.width, size.height};
    }
    // The frame in the nearest enclosing space of that name; the global frame when none has it.
    Rect frame(std::string_view space) const
    {
        for (const auto& [name, origin] : namedSpaces)
            if (name == space)
                return {globalFrame.x - origin.x, globalFrame.y - origin.y, size.width, size.height};
        return globalFrame;
    }
};

// Takes all the space it is offered and builds its content from that space, placing the content at
// its top-leading corner. The content is built again whenever the space changes.
View GeometryReader(std::function<View(const GeometryProxy&)> content);

} // namespace tarvik::views
