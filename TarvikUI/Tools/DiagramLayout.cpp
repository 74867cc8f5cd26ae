#include "TarvikUI/Tools/DiagramLayout.hpp"

#include <algorithm>
#include <map>

namespace {

// Ranks by index: nodes first in list order, then edge ends that name no node. Indices keep the
// relaxation passes to plain integer work, which matters for a cycle that spends every pass.
std::vector<int> rankList(const TarvikDiagram& diagram, std::unordered_map<std::string, std::size_t>& indexOf)
{
    const auto index = [&](const std::string& id) { return indexOf.try_emplace(id, indexOf.size()).first->second; };
    for (const TarvikDiagramNode& node : diagram.nodes)
        index(node.id);
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    edges.reserve(diagram.edges.size());
    for (const TarvikDiagramEdge& edge : diagram.edges) {
        const std::size_t from = index(edge.from);
        edges.emplace_back(from, index(edge.to));
    }
    std::vector<int> rank(indexOf.size(), 0);
    for (std::size_t pass = 0; pass < diagram.nodes.size(); ++pass) {
        bool raised = false;
        for (const auto& [from, to] : edges) {
            if (rank[to] < rank[from] + 1) {
                rank[to] = rank[from] + 1;
                raised = true;
            }
        }
        if (!raised)
            break;
    }
    return rank;
}

} // namespace

std::unordered_map<std::string, int> TarvikDiagramLayout::ranks(const TarvikDiagram& diagram)
{
    if (diagram.nodes.empty())
        return {};
    std::unordered_map<std::string, std::size_t> indexOf;
    const std::vector<int> rank = rankList(diagram, indexOf);
    std::unordered_map<std::string, int> result;
    for (const auto& [id, at] : indexOf)
        result.emplace(id, rank[at]);
    return result;
}

TarvikDiagramLayout::TarvikDiagramLayout(const TarvikDiagram& diagram) : m_edges(diagram.edges)
{
    std::unordered_map<std::string, std::size_t> indexOf;
    const std::vector<int> rank = diagram.nodes.empty() ? std::vector<int>{} : rankList(diagram, indexOf);
    std::map<int, std::vector<const TarvikDiagramNode*>> rows;
    for (const TarvikDiagramNode& node : diagram.nodes)
        rows[rank[indexOf.at(node.id)]].push_back(&node);
    std::size_t widest = 1;
    for (const auto& [value, row] : rows)
        widest = std::max(widest, row.size());

    const bool across = diagram.direction == TarvikDiagram::Direction::leftRight;
    // Along a row: frame widths top-down, frame heights left to right.
    const double extent = across ? nodeHeight : nodeWidth;
    const double step = across ? placePitch : pitch;
    const auto span = [&](std::size_t count) {
        return double(count) * extent + double(std::max<std::size_t>(count, 1) - 1) * gap;
    };
    m_placed.reserve(diagram.nodes.size());
    std::size_t k = 0;
    for (const auto& [value, row] : rows) {
        const double start = (span(widest) - span(row.size())) * 0.5 + margin;
        for (std::size_t j = 0; j < row.size(); ++j) {
            const double along = start + double(j) * step;
            const tarvik::views::Rect frame =
                across ? tarvik::views::Rect{double(k) * columnPitch + margin, along, nodeWidth, nodeHeight}
                       : tarvik::views::Rect{along, double(k) * rowPitch + margin, nodeWidth, nodeHeight};
            m_placed.push_back({*row[j], frame});
        }
        ++k;
    }
    double right = 0;
    double bottom = 0;
    for (std::size_t i = 0; i < m_placed.size(); ++i) {
        const tarvik::views::Rect& frame = m_placed[i].frame;
        right = std::max(right, frame.x + frame.width);
        bottom = std::max(bottom, frame.y + frame.height);
        m_index.try_emplace(m_placed[i].node.id, i);
    }
    m_size = {right + margin, bottom + margin};
}

std::optional<tarvik::views::Rect> TarvikDiagramLayout::frame(std::string_view id) const
{
    const auto found = m_index.find(std::string(id));
    if (found == m_index.end())
        return std::nullopt;
    return m_placed[found->second].frame;
}
