#pragma once

#include "TarvikViews/Layout.hpp"

#include <vector>

// Lays chips out left to right at their ideal sizes and starts a new row when the next one would
// pass the right edge. A chip wider than the whole width gets a row to itself and overflows; no
// chip is ever shrunk.
class TarvikOrbFlow : public tarvik::views::Layout {
public:
    explicit TarvikOrbFlow(double spacing) : spacing(spacing) {}

    // The layout as a view over `children`.
    tarvik::views::View operator()(std::vector<tarvik::views::View> children) const;

    tarvik::views::Size sizeThatFits(tarvik::views::ProposedSize proposal,
                                     const tarvik::views::LayoutSubviews& subviews) const override;
    void placeSubviews(tarvik::views::Rect bounds, tarvik::views::ProposedSize proposal,
                       const tarvik::views::LayoutSubviews& subviews) const override;

    // Between neighbours in a row and between rows.
    double spacing;
};
