/*
 * Builds the view of a chart: an optional title, the plot and a slider row for each parameter. A
 * pass of body takes the current parameter values from view state, samples the function series
 * afresh with them, fits the vertical range to the result and flattens the series into marks. A
 * slider changes its own entry in the shared map, and the next pass draws from that. An empty map
 * is filled when the view appears; before that, the points and values that came with the spec
 * stand in.
 */
#include "TarvikMacApp/OrbChart/OrbChartView.hpp"

#include "TarvikMacApp/OrbChart/OrbChartCurve.hpp"
#include "TarvikMacApp/OrbChart/OrbFormula.hpp"
#include "TarvikMacApp/OrbChart/OrbSlider.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Views.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace tarvik::views;
using TarvikOrbChart::Values;

// Works on a copy, so the spec keeps its own points as a fallback. Series given as plain points
// pass through unchanged, and without parameters nothing can have moved, so nothing is sampled.
std::vector<TarvikOrbChart::Series> TarvikOrbChartView::drawn(const Values& current) const
{
    if (spec.parameters.empty())
        return spec.series;
    std::vector<TarvikOrbChart::Series> result = spec.series;
    for (TarvikOrbChart::Series& series : result) {
        if (!series.expression)
            continue;
        try {
            const TarvikOrbChart::Curve curve(*series.expression);
            std::vector<TarvikOrbChart::Point> points = TarvikOrbChart::sample(curve, series.from, series.to, current);
            // Sampling finds nothing when a letter is missing from the values.
            if (!points.empty())
                series.points = std::move(points);
        } catch (const TarvikOrbChart::Problem&) {
            // The reader compiled this text already; the points it sampled stay.
        }
    }
    return result;
}

ClosedRange TarvikOrbChartView::settledRange(const std::vector<TarvikOrbChart::Series>& drawn)
{
    // Starting reversed marks the empty case: with no finite y, the lowest stays above the highest
    // and the range becomes -1 to 1.
    double lowest = infinity;
    double highest = -infinity;
    for (const TarvikOrbChart::Series& series : drawn)
        for (const TarvikOrbChart::Point& point : series.points)
            if (std::isfinite(point.y)) {
                lowest = std::min(lowest, point.y);
                highest = std::max(highest, point.y);
            }
    if (lowest > highest)
        return {-1, 1};
    // A flat series would give a range of no height; a constant 3 gets 2 to 4.
    if (lowest == highest)
        return {lowest - 1, lowest + 1};
    // Adds 12 percent on each side but at least 0.5: 0 to 10 becomes -1.2 to 11.2, and 0 to 1
    // becomes -0.5 to 1.5.
    const double padding = std::max((highest - lowest) * 0.12, 0.5);
    return {lowest - padding, highest + padding};
}

tarvik::charts::Mark TarvikOrbChartView::mark(const TarvikOrbChart::Point& point,
                                              const TarvikOrbChart::Series& series) const
{
    using tarvik::charts::MarkKind;
    MarkKind kind = MarkKind::line;
    switch (spec.kind) {
    case TarvikOrbChart::Kind::line: kind = MarkKind::line; break;
    case TarvikOrbChart::Kind::bar: kind = MarkKind::bar; break;
    case TarvikOrbChart::Kind::scatter: kind = MarkKind::point; break;
    case TarvikOrbChart::Kind::area: kind = MarkKind::area; break;
    }
    const bool labelled = point.label.has_value();
    // A name given in the spec wins even when it is empty, as value_or only tests for presence.
    // The fallbacks x and y are for points without a label.
    const std::string xName = spec.xLabel.value_or(labelled ? "" : "x");
    const std::string yName = spec.yLabel.value_or(labelled ? "" : "y");
    return {kind, series.name, point.label, point.x, point.y, xName, yName, kind == MarkKind::line && !labelled};
}

std::string TarvikOrbChartView::number(double value)
{
    // Whole numbers and magnitudes from 100 up show no decimals: 3 gives 3, 2.5 gives 2.50 and
    // 123.4 gives 123.
    const bool whole = value == std::round(value);
    char text[64];
    std::snprintf(text, sizeof text, whole || std::fabs(value) >= 100 ? "%.0f" : "%.2f", value);
    return text;
}

View TarvikOrbChartView::body(ViewContext& context) const
{
    const Binding<Values> current = context.state<Values>("values", values);
    const Values table = current.get();
    const std::vector<TarvikOrbChart::Series> series = drawn(table);
    const ClosedRange domain = settledRange(series);

    std::vector<tarvik::charts::Mark> marks;
    std::size_t markCount = 0;
    for (const TarvikOrbChart::Series& each : series)
        markCount += each.points.size();
    marks.reserve(markCount);
    for (const TarvikOrbChart::Series& each : series)
        for (const TarvikOrbChart::Point& point : each.points)
            marks.push_back(mark(point, each));

    std::vector<View> parts;
    if (spec.title && !spec.title->empty())
        parts.push_back(
            Text(TarvikOrbFormula::inlineText(*spec.title)).font(Dad::Font::rowSub).foregroundColor(Dad::ink));
    parts.push_back(tarvik::charts::plot(std::move(marks), {.xTitle = spec.xLabel.value_or(""),
                                                            .yTitle = spec.yLabel.value_or(""),
                                                            .legendShown = spec.series.size() >= 2,
                                                            .yLower = domain.lowerBound,
                                                            .yUpper = domain.upperBound,
                                                            .height = height}));
    if (!spec.parameters.empty()) {
        std::vector<View> rows;
        for (const TarvikOrbChart::Parameter& parameter : spec.parameters) {
            const std::string name = parameter.name;
            const double declaredValue = parameter.value;
            // The closures capture copies of the name and the declared value, as they can be
            // called after this loop has moved on. Parameters with the same name share one entry
            // in the map, so their sliders move together.
            Binding<double> value(
                [current, name, declaredValue] {
                    const Values now = current.get();
                    // The name is missing while the map is still empty, before onAppear has filled
                    // it.
                    const auto found = now.find(name);
                    return found == now.end() ? declaredValue : found->second;
                },
                [current, name](double newValue) {
                    // The state is one map, so it is copied, changed and set as a whole, and the
                    // other parameters keep their values.
                    Values now = current.get();
                    now[name] = newValue;
                    current.set(std::move(now));
                });
            rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                                  {Text(name)
                                       .font(Font::system(12, Font::Weight::regular, Font::Design::serif).italicised())
                                       .foregroundColor(Dad::ink)
                                       .frame({.width = 14, .alignment = Alignment::leading}),
                                   TarvikOrbSlider{value, {parameter.from, parameter.to}, 4, 13},
                                   Text(number(value.get()))
                                       .font(Dad::Font::mono)
                                       .foregroundColor(Dad::inkSecondary)
                                       .monospacedDigit()
                                       .frame({.width = 44, .alignment = Alignment::trailing})}));
        }
        parts.push_back(
            VStack({.alignment = HorizontalAlignment::center, .spacing = 6}, std::move(rows)).padding(Edge::top, 2));
    }
    // Copied for the closure below, which holds no reference to this view and so does not depend
    // on its lifetime.
    const std::vector<TarvikOrbChart::Parameter> parameters = spec.parameters;
    const Values startValues = startAt;
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(parts))
        .frame({.maxWidth = 560, .alignment = Alignment::leading})
        .onAppear([current, parameters, startValues] {
            // Values already present stay, so appearing again does not undo moved sliders.
            if (!current.get().empty())
                return;
            // Declared values go in first and the start values are laid over them, so a start
            // value wins where both name a parameter.
            Values filled = TarvikOrbChart::valuesOf(parameters);
            for (const auto& [name, value] : startValues)
                filled[name] = value;
            current.set(std::move(filled));
        });
}
