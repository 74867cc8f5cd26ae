#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One box of a flowchart.
struct TarvikDiagramNode {
    enum class Shape { box, rounded, decision, circle };

    std::string id;
    std::string label;
    Shape shape = Shape::box;

    friend bool operator==(const TarvikDiagramNode&, const TarvikDiagramNode&) = default;
};

// A directed line between two nodes, by their ids; every arrow the text may write gives this one kind.
struct TarvikDiagramEdge {
    std::string from;
    std::string to;
    std::optional<std::string> label = std::nullopt;

    friend bool operator==(const TarvikDiagramEdge&, const TarvikDiagramEdge&) = default;
};

struct TarvikDiagram {
    enum class Direction { topDown, leftRight };

    Direction direction = Direction::topDown;
    std::vector<TarvikDiagramNode> nodes;
    std::vector<TarvikDiagramEdge> edges;

    // Something to draw: two nodes or more, joined by at least one edge.
    bool isDrawable() const { return nodes.size() > 1 && !edges.empty(); }

    friend bool operator==(const TarvikDiagram&, const TarvikDiagram&) = default;
};

// Reads the flowchart subset of Mermaid a diagram tool writes. Lenient: what it cannot read it
// drops, and a text that holds no drawable flowchart gives nothing (the text is then shown as it is).
namespace TarvikMermaid {

// A tool's output is outside input: past these the text is shown as an excerpt instead.
inline constexpr std::size_t maximumBytes = 1024 * 1024;
inline constexpr std::size_t maximumNodes = 2000;
inline constexpr std::size_t maximumEdges = 5000;

std::optional<TarvikDiagram> parse(std::string_view text);

// The statement lines: the first fenced block's body, or the whole text without a fence. Lines
// end at a line feed, a carriage return and line feed, or a lone carriage return.
std::vector<std::string_view> lines(std::string_view text);
// One node statement ("A", "A[Label]", "A((Hub))", …), or nothing.
std::optional<TarvikDiagramNode> node(std::string_view statement);
// A raw label made presentable: trimmed, one pair of quotes taken off, line breaks as spaces.
std::string clean(std::string_view label);

} // namespace TarvikMermaid
