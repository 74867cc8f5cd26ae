#pragma once

#include "TarvikViews/Binding.hpp"
#include "TarvikViews/RangeControls.hpp"
#include "TarvikViews/View.hpp"

// A slim slider: a thin track filled up to a round knob. A press anywhere on it moves the knob
// there at once, and dragging carries it along; values are continuous.
struct TarvikOrbSlider {
    tarvik::views::Binding<double> value;
    tarvik::views::ClosedRange range;
    double track = 4;
    double knob = 13;

    tarvik::views::View body() const;

    // Where the knob's leading edge sits in a control `width` points wide.
    double knobOffset(double width) const;
    // The value a pointer at `locationX` in a control `width` points wide asks for.
    double valueAt(double locationX, double width) const;
};
