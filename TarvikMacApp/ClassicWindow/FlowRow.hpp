#pragma once

#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"

// Lays its subviews out left to right at their ideal sizes, top-aligned in rows, starting a new
// row when the next one would pass the right edge; `spacing` separates neighbours and rows alike.
// It wraps exactly as the main window's flow does, and differs only when given no width: it then
// asks for the width of its subviews in one row, without a gap after the last.
class FlowRow : public TarvikOrbFlow {
public:
    explicit FlowRow(double spacing) : TarvikOrbFlow(spacing) {}

    tarvik::views::View operator()(std::vector<tarvik::views::View> children) const;

    tarvik::views::Size sizeThatFits(tarvik::views::ProposedSize proposal,
                                     const tarvik::views::LayoutSubviews& subviews) const override;
};
