#pragma once

#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"

// Lays its subviews out left to right at their ideal sizes, top-aligned in rows, starting a new
// row when the next one would pass the right edge; `spacing` separates neighbours and rows alike.
// It wraps exactly as the main window's flow does. Given no width, or an infinite one, it asks for
// the width of its subviews in one row with a gap after each, the last included: a row reporting
// an infinite width could not be placed.
class FlowRow : public TarvikOrbFlow {
public:
    explicit FlowRow(double spacing) : TarvikOrbFlow(spacing) {}

    tarvik::views::View operator()(std::vector<tarvik::views::View> children) const;
};
