/*
 * Sizes and places a table whose cells and separators arrive as one flat list of subviews. Sizing
 * and placing each run the same measurement afresh, as nothing is kept between calls, and both
 * ignore the proposed size: the contents alone decide widths and heights.
 */
#include "TarvikMacApp/OrbMarkdown/OrbTableLayout.hpp"

#include <algorithm>
#include <numeric>

using namespace tarvik::views;

namespace {

// Cell text wraps at 320 points; a cell's padding adds 10 on each side.
constexpr double widestTableCell = 320 + 2 * 10;

} // namespace

// With 3 columns the header takes 0 to 2, the first separator 3 and row 1 takes 4 to 6, so row 2,
// column 1 is 3 + 1 * 4 + 1 + 1 = 9.
std::size_t OrbTableLayout::cellIndex(std::size_t row, std::size_t column) const
{
    // Every body row is preceded by its separator.
    return row == 0 ? column : m_columns + (row - 1) * (m_columns + 1) + 1 + column;
}

OrbTableLayout::Measures OrbTableLayout::measure(const LayoutSubviews& subviews) const
{
    Measures measures{std::vector<double>(m_columns, 0), std::vector<double>(m_cellCounts.size(), 0)};
    for (std::size_t row = 0; row < m_cellCounts.size(); ++row) {
        // Subviews past a row's own cell count have no say in the widths, and counts above the
        // column count are cut off.
        for (std::size_t column = 0; column < std::min(m_cellCounts[row], m_columns); ++column) {
            const double ideal = subviews.at(cellIndex(row, column)).sizeThatFits({}).width;
            measures.columnWidths[column] = std::max(measures.columnWidths[column], std::min(ideal, widestTableCell));
        }
    }
    // Heights need a second pass: text wraps at the column's final width, known only once every
    // row has been seen.
    for (std::size_t row = 0; row < m_cellCounts.size(); ++row) {
        for (std::size_t column = 0; column < std::min(m_cellCounts[row], m_columns); ++column) {
            const double height =
                subviews.at(cellIndex(row, column)).sizeThatFits({measures.columnWidths[column], std::nullopt}).height;
            measures.rowHeights[row] = std::max(measures.rowHeights[row], height);
        }
    }
    return measures;
}

Size OrbTableLayout::sizeThatFits(ProposedSize, const LayoutSubviews& subviews) const
{
    const Measures measures = measure(subviews);
    const double width = std::accumulate(measures.columnWidths.begin(), measures.columnWidths.end(), 0.0);
    // One point for each gap between rows; the empty case is split off because the unsigned 0 - 1
    // would wrap round.
    const double separators = m_cellCounts.empty() ? 0 : static_cast<double>(m_cellCounts.size() - 1);
    return {width, std::accumulate(measures.rowHeights.begin(), measures.rowHeights.end(), separators)};
}

void OrbTableLayout::placeSubviews(Rect bounds, ProposedSize, const LayoutSubviews& subviews) const
{
    const Measures measures = measure(subviews);
    double top = bounds.y;
    for (std::size_t row = 0; row < m_cellCounts.size(); ++row) {
        if (row > 0) {
            // With a header of 2 cells and a row of 3, the line spans 3 columns.
            const std::size_t spanned = std::min(m_columns, std::max(m_cellCounts[0], m_cellCounts[row]));
            const double width = std::accumulate(measures.columnWidths.begin(), measures.columnWidths.begin() + spanned,
                                                 0.0);
            // The subview just before a body row's first cell is its separator.
            subviews.at(cellIndex(row, 0) - 1).place({bounds.x, top}, UnitPoint::topLeading(), {width, 1.0});
            top += 1;
        }
        double left = bounds.x;
        // Runs over all columns, unlike the measurement, so a short row's remaining subviews are
        // placed too.
        for (std::size_t column = 0; column < m_columns; ++column) {
            subviews.at(cellIndex(row, column))
                .place({left, top}, UnitPoint::topLeading(), {measures.columnWidths[column], measures.rowHeights[row]});
            left += measures.columnWidths[column];
        }
        top += measures.rowHeights[row];
    }
}
