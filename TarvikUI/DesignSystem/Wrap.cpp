/*
 * Lays children out in rows like words in a paragraph, starting a new row when the next child
 * would pass the right edge. Sizing and placement are separate calls that both go through
 * measured() and apply the same break test; the two must stay in step, or children would be placed
 * outside the size reported.
 */
#include "TarvikUI/DesignSystem/Wrap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace tarvik::views;

namespace {

// A child keeps its natural size unless it is wider than the row. Then it is asked again at the
// row's width, because text that wraps comes out taller.
Size measured(const TarvikWrap::Measure& subview, double available)
{
    Size size = subview(std::nullopt);
    if (std::isfinite(available) && size.width > available) {
        const Size fitted = subview(available);
        size = {std::min(available, fitted.width), fitted.height};
    }
    return size;
}

std::vector<TarvikWrap::Measure> measures(const LayoutSubviews& subviews)
{
    std::vector<TarvikWrap::Measure> out;
    for (const auto& subview : subviews)
        out.push_back([subview](std::optional<double> width) { return subview.sizeThatFits({width, std::nullopt}); });
    return out;
}

} // namespace

View TarvikWrap::operator()(std::vector<View> children) const
{
    // The layout gets its own copy, so this object may be a temporary.
    return CustomLayout(std::make_shared<const TarvikWrap>(*this), std::move(children));
}

Size TarvikWrap::measure(std::optional<double> proposedWidth, const std::vector<Measure>& subviews) const
{
    const double available = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0, rowHeight = 0, widest = 0, finished = 0;
    for (const auto& subview : subviews) {
        const Size size = measured(subview, available);
        double gap = x > 0 ? spacing : 0;
        // Requiring x > 0 keeps an overwide first child from leaving an empty row before it. With
        // width 100, spacing 10 and three children 40 wide, the second ends at 90 and the third
        // would reach 140, so it wraps and the widest row is 90.
        if (x > 0 && x + spacing + size.width > available) {
            widest = std::max(widest, x);
            finished += rowHeight + lineSpacing;
            x = 0;
            rowHeight = 0;
            gap = 0;
        }
        x += gap + size.width;
        rowHeight = std::max(rowHeight, size.height);
    }
    return {std::min(available, std::max(widest, x)), finished + rowHeight};
}

std::vector<Rect> TarvikWrap::arrange(const Rect& bounds, const std::vector<Measure>& subviews) const
{
    std::vector<Rect> frames;
    const double left = bounds.minX(), right = bounds.maxX();
    double x = left, y = bounds.minY(), rowHeight = 0;
    for (const auto& subview : subviews) {
        const Size size = measured(subview, bounds.width);
        if (x > left && x + spacing + size.width > right) {
            y += rowHeight + lineSpacing;
            x = left;
            rowHeight = 0;
        }
        const double edge = x > left ? x + spacing : x;
        frames.push_back({edge, y, size.width, size.height});
        rowHeight = std::max(rowHeight, size.height);
        x = edge + size.width;
    }
    return frames;
}

Size TarvikWrap::sizeThatFits(ProposedSize proposal, const LayoutSubviews& subviews) const
{
    std::optional<double> width = proposal.width;
    // An infinite proposal is treated like none: everything goes on one row.
    if (width && std::isinf(*width))
        width.reset();
    return measure(width, measures(subviews));
}

void TarvikWrap::placeSubviews(Rect bounds, ProposedSize, const LayoutSubviews& subviews) const
{
    // arrange returns one frame per child in the same order, so one index serves both.
    const auto frames = arrange(bounds, measures(subviews));
    for (std::size_t i = 0; i < subviews.size(); ++i)
        subviews[i].place({frames[i].x, frames[i].y}, UnitPoint::topLeading(), {frames[i].width, frames[i].height});
}
