#include "TarvikViews/Internal/Graph/Graph.hpp"

namespace tarvik::views {

namespace detail {
namespace {

struct MatchedGeometryPrimitive final : Primitive {
    View content;
    std::string key;

    const char* kind() const override { return "MatchedGeometry"; }
    std::vector<ChildSpec> children(Node&) const override { return {{"content", content}}; }
    // A content placed for the first time while an animation is in effect starts where the view
    // with the same key was last placed; its frame then animates like any moved frame.
    void place(Node& node, Rect frame) const override
    {
        auto& frames = node.graph.matchedFrames;
        for (auto& child : node.children) {
            auto previous = frames.find(key);
            if (!child->placed && previous != frames.end() && node.graph.hasAnimationInEffect()) {
                const Rect& from = previous->second;
                child->animated("x", frame.x, from.x);
                child->animated("y", frame.y, from.y);
                child->animated("w", frame.width, from.width);
                child->animated("h", frame.height, from.height);
            }
            child->place(frame);
        }
        frames[key] = frame;
    }
};

} // namespace
} // namespace detail

View View::matchedGeometryEffect(std::string id, Namespace ns) const
{
    auto primitive = std::make_shared<detail::MatchedGeometryPrimitive>();
    primitive->content = *this;
    primitive->key = ns.name + "\n" + id;
    return View(primitive);
}

} // namespace tarvik::views
