#include "TarvikViews/GeometryReader.hpp"

#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"

#include <cstdint>

namespace tarvik::views {

namespace detail {
namespace {

struct ReadGeometry {
    std::optional<Rect> frame;
    std::vector<std::pair<std::string, Rect>> namedSpaces;
    // The graph's coordinate-space generation when the spaces around were last looked for.
    std::uint64_t spacesGeneration = 0;
};

struct GeometryReaderPrimitive final : Primitive {
    std::function<View(const GeometryProxy&)> content;

    const char* kind() const override { return "GeometryReader"; }
    std::vector<ChildSpec> children(Node& node) const override
    {
        const auto& read = node.extra<ReadGeometry>();
        Rect frame = read.frame.value_or(Rect{});
        return {{"content", content(GeometryProxy{{frame.width, frame.height}, frame, read.namedSpaces})}};
    }
    Size sizeThatFits(Node&, ProposedSize proposal) const override
    {
        return {proposal.width.value_or(10), proposal.height.value_or(10)};
    }
    // The content is first built before any layout (for an empty space); placing the reader tells it
    // its space, and a new space builds the content again before it is placed.
    void place(Node& node, Rect frame) const override
    {
        auto& read = node.extra<ReadGeometry>();
        bool changed = read.frame != frame;
        // The spaces around are looked for again only when one of the graph's spaces changed.
        if (!read.frame || read.spacesGeneration != node.graph.coordinateSpaceGeneration) {
            read.spacesGeneration = node.graph.coordinateSpaceGeneration;
            auto namedSpaces = namedSpacesAround(node);
            if (read.namedSpaces != namedSpaces) {
                read.namedSpaces = std::move(namedSpaces);
                changed = true;
            }
        }
        if (changed) {
            read.frame = frame;
            node.graph.reconcileChildren(node, children(node));
        }
        for (auto& child : node.children) {
            Size size = child->sizeThatFits({frame.width, frame.height});
            child->place({frame.x, frame.y, size.width, size.height});
        }
    }
};

} // namespace
} // namespace detail

View GeometryReader(std::function<View(const GeometryProxy&)> content)
{
    auto primitive = std::make_shared<detail::GeometryReaderPrimitive>();
    primitive->content = std::move(content);
    return View(primitive);
}

} // namespace tarvik::views
