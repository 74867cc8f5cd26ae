#pragma once

#include "TarvikViews/View.hpp"

#include <limits>
#include <string>

namespace tarvik::views {

// The values from `lowerBound` to `upperBound`, both included.
struct ClosedRange {
    double lowerBound = 0;
    double upperBound = 1;
    double clamped(double value) const;
};

// A track with a knob: pressing or dragging along it sets the value, as do the arrow keys while it
// has focus. With a step the value snaps to `lowerBound` plus whole steps.
View Slider(Binding<double> value, ClosedRange range = {}, std::optional<double> step = std::nullopt);

// A label beside a pair of arrow buttons that raise and lower the value by `step`, within `range`.
View Stepper(std::string label, Binding<double> value,
             ClosedRange range = {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
             double step = 1);
View Stepper(std::string label, Binding<int> value,
             ClosedRange range = {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
             int step = 1);

// A bar filled to `value` out of `total`, in the tint colour.
View ProgressView(double value, double total = 1);

} // namespace tarvik::views
