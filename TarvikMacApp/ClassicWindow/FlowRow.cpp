/*
 * Hands a copy of the row to the layout engine as a custom layout, and trims the width that the
 * base flow measures.
 */
#include "TarvikMacApp/ClassicWindow/FlowRow.hpp"

#include <cmath>
#include <memory>

using namespace tarvik::views;

View FlowRow::operator()(std::vector<View> children) const
{
    return CustomLayout(std::make_shared<const FlowRow>(*this), std::move(children));
}

Size FlowRow::sizeThatFits(ProposedSize proposal, const LayoutSubviews& subviews) const
{
    Size size = TarvikOrbFlow::sizeThatFits(proposal, subviews);
    const bool widthGiven = proposal.width && std::isfinite(*proposal.width);
    // An infinite width counts as none given; an empty row has no last gap to take off.
    if (!widthGiven && !subviews.empty())
        size.width -= spacing;
    return size;
}
