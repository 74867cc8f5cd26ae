#pragma once

#include "TarvikViews/Layout.hpp"

#include <cstddef>
#include <vector>

// The grid of a reply's table. Its subviews are the header's cells, then for each body row a
// separator line and the row's cells, every row holding one subview per column. Columns are as
// wide as their widest cell (at most 320 points of text and its padding), rows as tall as their
// tallest cell; a separator spans the columns of the header or of its row, whichever has more,
// and widens none.
class OrbTableLayout final : public tarvik::views::Layout {
public:
    // `cellCounts`: how many cells the header and each body row have, in order.
    OrbTableLayout(std::vector<std::size_t> cellCounts, std::size_t columns)
        : m_cellCounts(std::move(cellCounts)), m_columns(columns)
    {}

    tarvik::views::Size sizeThatFits(tarvik::views::ProposedSize proposal,
                                     const tarvik::views::LayoutSubviews& subviews) const override;
    void placeSubviews(tarvik::views::Rect bounds, tarvik::views::ProposedSize proposal,
                       const tarvik::views::LayoutSubviews& subviews) const override;

private:
    struct Measures {
        std::vector<double> columnWidths;
        std::vector<double> rowHeights;
    };
    Measures measure(const tarvik::views::LayoutSubviews& subviews) const;
    std::size_t cellIndex(std::size_t row, std::size_t column) const;

    std::vector<std::size_t> m_cellCounts;
    std::size_t m_columns;
};
