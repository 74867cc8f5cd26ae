#pragma once

#include "TarvikUI/Tools/IdIndex.hpp"
#include "TarvikUI/Tools/Mermaid.hpp"
#include "TarvikViews/Geometry.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Where the nodes of a flowchart go: one row (top-down) or column (left-right) per rank, the
// length of the longest chain of edges that leads to a node. Edges are not routed.
class TarvikDiagramLayout {
public:
    struct Placed {
        TarvikDiagramNode node;
        tarvik::views::Rect frame;

        const std::string& id() const { return node.id; }
        friend bool operator==(const Placed&, const Placed&) = default;
    };
    static constexpr std::uint32_t unplaced = UINT32_MAX;
    // An edge as the places in `placed` of its two ends, `unplaced` for an id that no node has, in
    // the order of the diagram's edges: all that drawing needs, so the edges' texts stay with the
    // diagram rather than being copied.
    struct Link {
        std::uint32_t from = unplaced;
        std::uint32_t to = unplaced;
        friend bool operator==(const Link&, const Link&) = default;
    };

    static constexpr double nodeWidth = 148;
    static constexpr double nodeHeight = 56;
    static constexpr double gap = 22;
    static constexpr double pitch = nodeWidth + gap;
    static constexpr double rowPitch = 110;
    static constexpr double margin = 16;
    // Left to right, ranks advance by a frame's width and a gap wider than the frame overhang,
    // and places by a frame's height and the row gap, so that frames never overlap.
    static constexpr double columnPitch = 190;
    static constexpr double placePitch = nodeHeight + gap;

    explicit TarvikDiagramLayout(const TarvikDiagram& diagram);

    // Rank by node id; an edge's end that is not a node gets a rank too.
    static std::unordered_map<std::string, int> ranks(const TarvikDiagram& diagram);

    const std::vector<Placed>& placed() const { return m_placed; }
    const std::vector<Link>& links() const { return m_links; }
    tarvik::views::Size size() const { return m_size; }
    // The frame of the first placed node with this id.
    std::optional<tarvik::views::Rect> frame(std::string_view id) const;

private:
    std::string_view idAt(std::size_t position) const { return m_placed[position].node.id; }

    std::vector<Placed> m_placed;
    std::vector<Link> m_links;
    tarvik::views::Size m_size;
    // The first placed node of each id; the keys are the ids in `m_placed`.
    TarvikIdIndex m_index;
};
