#include "TarvikViews/Internal/Graph/Graph.hpp"

#include <cmath>

namespace tarvik::views {

namespace detail {
namespace {

struct AspectRatioPrimitive final : Primitive {
    View content;
    std::optional<double> ratio;
    ContentMode mode = ContentMode::fit;

    const char* kind() const override { return "AspectRatio"; }
    std::vector<ChildSpec> children(Node&) const override { return {{"content", content}}; }

    // The width-to-height ratio to keep: the given one, else the content's ideal proportions.
    double widthOverHeight(Node& node) const
    {
        if (ratio && *ratio > 0)
            return *ratio;
        if (node.children.empty())
            return 1;
        Size ideal = node.children.front()->sizeThatFits({});
        return ideal.width > 0 && ideal.height > 0 ? ideal.width / ideal.height : 1;
    }
    // The size of that ratio the content is offered: inside the offered size (fit) or covering it
    // (fill). An axis offered nothing (or without end) follows the other; with neither, the
    // content's ideal width sets the size.
    ProposedSize offered(Node& node, ProposedSize proposal) const
    {
        double aspect = widthOverHeight(node);
        auto bounded = [](std::optional<double> length) {
            return length && std::isfinite(*length) ? length : std::nullopt;
        };
        std::optional<double> width = bounded(proposal.width);
        std::optional<double> height = bounded(proposal.height);
        if (width && height) {
            bool widerThanRatio = *width / std::max(*height, 1e-9) > aspect;
            if (widerThanRatio == (mode == ContentMode::fit))
                return {*height * aspect, *height};
            return {*width, *width / aspect};
        }
        if (width)
            return {*width, *width / aspect};
        if (height)
            return {*height * aspect, *height};
        double idealWidth = node.children.empty() ? 0 : node.children.front()->sizeThatFits({}).width;
        return {idealWidth, idealWidth / aspect};
    }
    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        if (node.children.empty())
            return {};
        return node.children.front()->sizeThatFits(offered(node, proposal));
    }
    void place(Node& node, Rect frame) const override
    {
        for (auto& child : node.children) {
            Size size = child->sizeThatFits(offered(node, {frame.width, frame.height}));
            child->place({frame.x + (frame.width - size.width) / 2, frame.y + (frame.height - size.height) / 2,
                          size.width, size.height});
        }
    }
};

} // namespace
} // namespace detail

View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const
{
    auto primitive = std::make_shared<detail::AspectRatioPrimitive>();
    primitive->content = *this;
    primitive->ratio = ratio;
    primitive->mode = mode;
    return View(primitive);
}

} // namespace tarvik::views
