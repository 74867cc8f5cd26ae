#pragma once

#include "TarvikKit/Brain/Measure.hpp"
#include "TarvikViews/View.hpp"

#include <string>

// One measure on a line: the title at the leading edge, the value at the trailing edge (in italics
// when it is an estimate, so a guess reads apart from a count), an upward arrow for the universe
// that leads an axis, and the measure's basis on the lines below.
struct TarvikMeasureLabel {
    std::string title;
    TarvikMeasure measure;
    bool isLeader;

    // The value as the label shows it: two fraction digits for a fraction below 10, none otherwise.
    static std::string valueText(const TarvikMeasure& measure);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    friend bool operator==(const TarvikMeasureLabel&, const TarvikMeasureLabel&) = default;
};
