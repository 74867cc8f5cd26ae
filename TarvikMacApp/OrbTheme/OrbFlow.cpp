/*
 * Wraps subviews into rows, much as words wrap in a paragraph. The call operator hands the layout
 * to CustomLayout, sizeThatFits reports the space the rows take, and placeSubviews repeats the
 * same walk to position them. Any change to the wrapping rule must be made in both walks, or the
 * reported height will not match the rows drawn.
 */
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace tarvik::views;

View TarvikOrbFlow::operator()(std::vector<View> children) const
{
    // The layout is copied to the heap, so a temporary such as TarvikOrbFlow(6) may end while the
    // view lives on.
    return CustomLayout(std::make_shared<const TarvikOrbFlow>(*this), std::move(children));
}

// Measure and place both compare against a running x that already holds the spacing after the
// previous subview, so they wrap at the same points.
Size TarvikOrbFlow::sizeThatFits(ProposedSize proposal, const LayoutSubviews& subviews) const
{
    // An absent or infinite width sets no limit, so everything stays in one row.
    const bool widthGiven = proposal.width && std::isfinite(*proposal.width);
    const double limit = widthGiven ? *proposal.width : std::numeric_limits<double>::infinity();
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const auto& subview : subviews) {
        const Size ideal = subview.sizeThatFits(ProposedSize::unspecified());
        // With limit 100, spacing 6 and widths 40, 50 and 30, x goes 0, 46, 102; the third would
        // end at 132 and wraps. Testing x > 0 keeps a too wide first chip from leaving an empty
        // row above it.
        if (x > 0 && x + ideal.width > limit) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, ideal.height);
        x += ideal.width + spacing;
    }
    return {widthGiven ? limit : x, y + rowHeight};
}

void TarvikOrbFlow::placeSubviews(Rect bounds, ProposedSize, const LayoutSubviews& subviews) const
{
    double x = bounds.minX();
    double y = bounds.minY();
    double rowHeight = 0;
    for (const auto& subview : subviews) {
        const Size ideal = subview.sizeThatFits(ProposedSize::unspecified());
        if (x > bounds.minX() && x + ideal.width > bounds.maxX()) {
            x = bounds.minX();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        subview.place({x, y}, UnitPoint::topLeading(), {ideal.width, ideal.height});
        rowHeight = std::max(rowHeight, ideal.height);
        x += ideal.width + spacing;
    }
}
