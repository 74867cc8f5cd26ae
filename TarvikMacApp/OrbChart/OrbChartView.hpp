#pragma once

#include "TarvikMacApp/OrbChart/ChartPlot.hpp"
#include "TarvikMacApp/OrbChart/OrbChart.hpp"
#include "TarvikViews/RangeControls.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <vector>

// One chart of a reply: its title, the plot, and a slider per declared parameter. Moving a slider
// samples every function series again with the new value and redraws at once.
struct TarvikOrbChartView {
    TarvikOrbChart::Spec spec;
    double height = 220;
    // The slider values the view starts from; filled from the declared values when first shown.
    TarvikOrbChart::Values values = {};
    // Written over the declared values when the view is first shown.
    TarvikOrbChart::Values startAt = {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The series as drawn with these slider values: a function series that cannot be sampled with
    // them keeps the points it was read with.
    std::vector<TarvikOrbChart::Series> drawn(const TarvikOrbChart::Values& current) const;
    // The y axis's domain: the points' extent with some room above and below.
    static tarvik::views::ClosedRange settledRange(const std::vector<TarvikOrbChart::Series>& drawn);
    tarvik::charts::Mark mark(const TarvikOrbChart::Point& point, const TarvikOrbChart::Series& series) const;
    // The text of a slider's value.
    static std::string number(double value);

    friend bool operator==(const TarvikOrbChartView&, const TarvikOrbChartView&) = default;
};
