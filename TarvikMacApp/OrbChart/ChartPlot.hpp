#pragma once

#include "TarvikViews/Color.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The chart drawing the chart view builds on: marks in, axes, grid, legend and marks out, drawn
// on the view layer's canvas.
namespace tarvik::charts {

enum class MarkKind { line, bar, point, area };

// One mark: the series it belongs to (its colour and legend entry), where it sits and how it is
// joined to the next mark of its series.
struct Mark {
    MarkKind kind = MarkKind::line;
    std::string series = {};
    // Placed by this text on a categorical x axis, in the order the texts first appear.
    std::optional<std::string> category = std::nullopt;
    double x = 0;
    double y = 0;
    std::string xName = {};
    std::string yName = {};
    // Lines through unlabelled points are smoothed with a cardinal spline of tension 0.5.
    bool smoothed = false;
    friend bool operator==(const Mark&, const Mark&) = default;
};

struct PlotOptions {
    std::string xTitle = {};
    std::string yTitle = {};
    bool legendShown = false;
    double yLower = -1;
    double yUpper = 1;
    // Of the whole plot: axis titles, axes, marks and legend.
    double height = 220;
};

views::View plot(std::vector<Mark> marks, PlotOptions options);

// The colour of the series that first appears at `position` among the marks.
views::Color seriesColor(std::size_t position);

// At most about `count` round positions (1, 2 or 5 times a power of ten apart) from `lower` to `upper`.
std::vector<double> axisPositions(double lower, double upper, int count);

} // namespace tarvik::charts
