#include "TarvikUI/Tools/DiagramLayout.hpp"

#include <algorithm>
#include <cstdint>

namespace {

// Every id that gets a rank, by index: the diagram's node ids first, each at the index of the first
// node that has it, then the edge ends that name no node. Indices keep the relaxation passes to
// plain integer work, which matters for a cycle that spends every pass. It looks into the
// diagram's ids and lives only while the diagram it was made from does.
struct Ranking {
    std::vector<int> rank;
    // The rank index of each node, in list order.
    std::vector<std::uint32_t> ofNode;
    // The edge ends that name no node, from rank index `ofNode.size()` on.
    std::vector<std::string_view> missing;

    explicit Ranking(const TarvikDiagram& diagram)
    {
        const std::vector<TarvikDiagramNode>& nodes = diagram.nodes;
        const std::size_t count = nodes.size();
        const auto idAt = [&](std::size_t at) -> std::string_view {
            return at < count ? std::string_view(nodes[at].id) : missing[at - count];
        };
        TarvikIdIndex index(count);
        ofNode.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            ofNode.push_back(static_cast<std::uint32_t>(index.insert(nodes[i].id, i, idAt)));
        const auto indexOf = [&](std::string_view id) {
            const std::size_t next = count + missing.size();
            const std::size_t at = index.insert(id, next, idAt);
            if (at == next)
                missing.push_back(id);
            return static_cast<std::uint32_t>(at);
        };
        std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
        edges.reserve(diagram.edges.size());
        for (const TarvikDiagramEdge& edge : diagram.edges) {
            const std::uint32_t from = indexOf(edge.from);
            edges.emplace_back(from, indexOf(edge.to));
        }
        rank.assign(count + missing.size(), 0);
        for (std::size_t pass = 0; pass < count; ++pass) {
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
    }
    Ranking(TarvikDiagram&&) = delete;
};

} // namespace

std::unordered_map<std::string, int> TarvikDiagramLayout::ranks(const TarvikDiagram& diagram)
{
    if (diagram.nodes.empty())
        return {};
    const Ranking ranking(diagram);
    std::unordered_map<std::string, int> result;
    for (std::size_t i = 0; i < ranking.ofNode.size(); ++i)
        result.emplace(diagram.nodes[i].id, ranking.rank[ranking.ofNode[i]]);
    for (std::size_t k = 0; k < ranking.missing.size(); ++k)
        result.emplace(ranking.missing[k], ranking.rank[ranking.ofNode.size() + k]);
    return result;
}

TarvikDiagramLayout::TarvikDiagramLayout(const TarvikDiagram& diagram)
{
    const std::size_t count = diagram.nodes.size();
    // The nodes by rank, and by their place in the list within a rank: the rows one after another.
    std::vector<std::pair<int, std::uint32_t>> byRow;
    byRow.reserve(count);
    if (count > 0) {
        const Ranking ranking(diagram);
        for (std::size_t i = 0; i < count; ++i)
            byRow.emplace_back(ranking.rank[ranking.ofNode[i]], static_cast<std::uint32_t>(i));
    }
    std::sort(byRow.begin(), byRow.end());
    // A row is a run of one rank; its end is where the next rank begins.
    const auto rowEnd = [&](std::size_t start) {
        std::size_t end = start + 1;
        while (end < byRow.size() && byRow[end].first == byRow[start].first)
            ++end;
        return end;
    };
    std::size_t widest = 1;
    for (std::size_t start = 0; start < byRow.size(); start = rowEnd(start))
        widest = std::max(widest, rowEnd(start) - start);

    const bool across = diagram.direction == TarvikDiagram::Direction::leftRight;
    // Along a row: frame widths top-down, frame heights left to right.
    const double extent = across ? nodeHeight : nodeWidth;
    const double step = across ? placePitch : pitch;
    const auto span = [&](std::size_t count) {
        return double(count) * extent + double(std::max<std::size_t>(count, 1) - 1) * gap;
    };
    m_placed.reserve(count);
    std::size_t k = 0;
    for (std::size_t first = 0; first < byRow.size(); ++k) {
        const std::size_t end = rowEnd(first);
        const double start = (span(widest) - span(end - first)) * 0.5 + margin;
        for (std::size_t j = 0; j < end - first; ++j) {
            const double along = start + double(j) * step;
            const tarvik::views::Rect frame =
                across ? tarvik::views::Rect{double(k) * columnPitch + margin, along, nodeWidth, nodeHeight}
                       : tarvik::views::Rect{along, double(k) * rowPitch + margin, nodeWidth, nodeHeight};
            m_placed.push_back({diagram.nodes[byRow[first + j].second], frame});
        }
        first = end;
    }
    double right = 0;
    double bottom = 0;
    m_index = TarvikIdIndex(m_placed.size());
    for (std::size_t i = 0; i < m_placed.size(); ++i) {
        const tarvik::views::Rect& frame = m_placed[i].frame;
        right = std::max(right, frame.x + frame.width);
        bottom = std::max(bottom, frame.y + frame.height);
        m_index.insert(m_placed[i].node.id, i, [this](std::size_t at) { return idAt(at); });
    }
    m_size = {right + margin, bottom + margin};
    const auto place = [this](std::string_view id) {
        const std::size_t found = m_index.find(id, [this](std::size_t at) { return idAt(at); });
        return found == TarvikIdIndex::npos ? unplaced : static_cast<std::uint32_t>(found);
    };
    m_links.reserve(diagram.edges.size());
    for (const TarvikDiagramEdge& edge : diagram.edges)
        m_links.push_back({place(edge.from), place(edge.to)});
}

std::optional<tarvik::views::Rect> TarvikDiagramLayout::frame(std::string_view id) const
{
    const std::size_t found = m_index.find(id, [this](std::size_t at) { return idAt(at); });
    if (found == TarvikIdIndex::npos)
        return std::nullopt;
    return m_placed[found].frame;
}
