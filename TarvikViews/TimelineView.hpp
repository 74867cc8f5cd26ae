#pragma once

#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

namespace tarvik::views {

// How often a timeline rebuilds its content.
struct TimelineSchedule {
    // The least time between two rebuilds, in seconds; 0 rebuilds on every display frame.
    double minimumInterval = 0;
    // A paused timeline keeps its last content and asks for no frames.
    bool paused = false;
};

// Content rebuilt with the frame's wall-clock date on every display frame of its window, or at most
// once per minimum interval. It follows the host's frame clock, so a test host steps it exactly,
// and a window that is not on screen draws no frames and so asks for none.
struct TimelineView {
    TimelineSchedule schedule;
    std::function<View(tarvik::Date)> content;

    View body(ViewContext& context) const;
};

} // namespace tarvik::views
