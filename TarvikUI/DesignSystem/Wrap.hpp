#pragma once

#include "TarvikViews/Layout.hpp"

#include <functional>
#include <optional>
#include <vector>

// A layout that places its subviews left to right at their ideal sizes, anchored at their
// top-leading corners, and starts a new line when the next one would pass the right edge.
class TarvikWrap : public tarvik::views::Layout {
public:
    // A subview's size for a proposed width (nothing: its ideal size).
    using Measure = std::function<tarvik::views::Size(std::optional<double> proposedWidth)>;

    TarvikWrap(double spacing, double lineSpacing) : spacing(spacing), lineSpacing(lineSpacing) {}

    // The layout as a view over `children`.
    tarvik::views::View operator()(std::vector<tarvik::views::View> children) const;

    // The size for a proposed width (nothing: unbounded).
    tarvik::views::Size measure(std::optional<double> proposedWidth, const std::vector<Measure>& subviews) const;
    // Where each subview goes inside `bounds`, in order.
    std::vector<tarvik::views::Rect> arrange(const tarvik::views::Rect& bounds,
                                             const std::vector<Measure>& subviews) const;

    tarvik::views::Size sizeThatFits(tarvik::views::ProposedSize proposal,
                                     const tarvik::views::LayoutSubviews& subviews) const override;
    void placeSubviews(tarvik::views::Rect bounds, tarvik::views::ProposedSize proposal,
                       const tarvik::views::LayoutSubviews& subviews) const override;

    double spacing;
    double lineSpacing;
};
