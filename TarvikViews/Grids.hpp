#pragma once

#include "TarvikViews/Stacks.hpp"

#include <optional>
#include <vector>

namespace tarvik::views {

// One column of a vertical grid, or one row of a horizontal grid.
struct GridItem {
    struct Size {
        enum class Kind { fixed, flexible, adaptive };
        Kind kind = Kind::flexible;
        double minimum = 10;
        double maximum = infinity;

        static Size fixed(double length) { return {Kind::fixed, length, length}; }
        // Shares the room left by fixed items with the other flexible ones, within its bounds.
        static Size flexible(double minimum = 10, double maximum = infinity)
        {
            return {Kind::flexible, minimum, maximum};
        }
        // As many columns (or rows) of at least `minimum` as its share of the room holds.
        static Size adaptive(double minimum, double maximum = infinity) { return {Kind::adaptive, minimum, maximum}; }
    };

    Size size = Size::flexible();
    std::optional<double> spacing = std::nullopt;      // to the next item; nullopt: 8 points
    std::optional<Alignment> alignment = std::nullopt; // of a cell's content; nullopt: the grid's
};

// Grids inside a scroll view that build only the cells in view. The options' spacing is the
// distance between rows (vertical grid) or columns (horizontal grid), 8 points when not given;
// their alignment places each cell's content across the grid's axis.
View LazyVGrid(std::vector<GridItem> columns, std::vector<View> children);
View LazyVGrid(std::vector<GridItem> columns, VStackOptions options, std::vector<View> children);
View LazyHGrid(std::vector<GridItem> rows, std::vector<View> children);
View LazyHGrid(std::vector<GridItem> rows, HStackOptions options, std::vector<View> children);

} // namespace tarvik::views
