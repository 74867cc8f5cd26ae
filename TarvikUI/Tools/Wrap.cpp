/*
 * Lays subviews out in rows from left to right, starting a new row when the next one would pass
 * the available width. sizeThatFits reports the space this takes and place gives the frames. Both
 * measure through measure and break rows by the same test, so a change to one must be made in the
 * other.
 */
#include "TarvikUI/Tools/Wrap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

TarvikWrap::Size TarvikWrap::measure(const Measure& subview, double available) {
    Size size = subview(std::nullopt);
    // A subview too wide for a row is asked again at the available width, where it may come out
    // taller. An unlimited width skips this.
    if (std::isfinite(available) && size.width > available) {
        const Size fitted = subview(available);
        size = {std::min(available, fitted.width), fitted.height};
    }
    return size;
}

TarvikWrap::Size TarvikWrap::sizeThatFits(std::optional<double> proposedWidth,
                                          const std::vector<Measure>& subviews) const {
    const double available = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0, rowHeight = 0, widest = 0, finished = 0;
    for (const auto& subview : subviews) {
        const Size size = measure(subview, available);
        double gap = x > 0 ? spacing : 0;
        // The first in a row stays there whatever its width. With 100 available and a spacing of
        // 8, widths 60 and 40 make 108, so the second moves down and widest becomes 60.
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
    // The last row is not in finished yet, so it is added here; no subviews give 0 by 0.
    return {std::min(available, std::max(widest, x)), finished + rowHeight};
}

std::vector<TarvikWrap::Frame> TarvikWrap::place(const Frame& bounds, const std::vector<Measure>& subviews) const {
    std::vector<Frame> frames;
    const double left = bounds.x;
    const double right = bounds.x + bounds.width;
    double x = left, y = bounds.y, rowHeight = 0;
    for (const auto& subview : subviews) {
        const Size size = measure(subview, bounds.width);
        if (x > left && x + spacing + size.width > right) {
            y += rowHeight + lineSpacing;
            x = left;
            rowHeight = 0;
        }
        // The gap goes only before a subview that has another to its left, so rows start flush.
        const double edge = x > left ? x + spacing : x;
        frames.push_back({edge, y, size.width, size.height});
        rowHeight = std::max(rowHeight, size.height);
        x = edge + size.width;
    }
    return frames;
}
