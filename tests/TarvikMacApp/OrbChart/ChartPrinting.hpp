/*
 * Lets GoogleTest print points, parameters and curve steps as text in failed expectations; it
 * finds these overloads by argument-dependent lookup, so they must stay in this namespace.
 */
#pragma once

#include "TarvikMacApp/OrbChart/OrbChartCurve.hpp"

#include <ostream>

// Readable failure messages for the chart's records.
namespace TarvikOrbChart {

// A point at 0, 12 labelled Jan prints as (0, 12, Jan).
inline void PrintTo(const Point& point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << (point.label ? ", " + *point.label : "") << ")";
}

inline void PrintTo(const Parameter& parameter, std::ostream* out)
{
    *out << parameter.name << " " << parameter.value << " in [" << parameter.from << ", " << parameter.to << "]";
}

inline void PrintTo(const Curve::Step& step, std::ostream* out)
{
    if (step.kind == Curve::Step::Kind::number)
        *out << step.number;
    else
        *out << step.text;
}

} // namespace TarvikOrbChart
