#include "TarvikUI/Tools/DiagramView.hpp"

#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace tarvik::views;

namespace {

constexpr double edgeOpacity = 0.55;
constexpr double arrowLength = 7;
constexpr double labelSize = 12;
constexpr double smallestLabelScale = 0.7;

void drawEdge(GraphicsContext& context, const TarvikDiagramEdge& edge, const Rect& from, const Rect& to,
              const TarvikResolvedTheme& theme)
{
    const Point start = TarvikDiagramView::anchor(from, to);
    const Point end = TarvikDiagramView::anchor(to, from);
    const Color line = theme.inkSoft.opacity(edgeOpacity);

    Path stroke;
    stroke.moveTo(start);
    stroke.lineTo(end);
    context.stroke(stroke, line, StrokeStyle{.lineWidth = 1.4, .lineCap = LineCap::round});

    const double angle = std::atan2(end.y - start.y, end.x - start.x);
    const double spread = std::numbers::pi / 7;
    Path head;
    head.moveTo(end);
    head.lineTo({end.x - arrowLength * std::cos(angle - spread), end.y - arrowLength * std::sin(angle - spread)});
    head.lineTo({end.x - arrowLength * std::cos(angle + spread), end.y - arrowLength * std::sin(angle + spread)});
    head.closeSubpath();
    context.fill(head, line);

    if (edge.label && !edge.label->empty())
        context.draw(*edge.label, {(start.x + end.x) / 2, (start.y + end.y) / 2},
                     Font::system(10, Font::Weight::medium), theme.inkSoft);
}

// The label in at most three lines, shrinking in steps to 0.7 of its size before it is cut. Each
// size is tried with the room its three lines leave in the frame, so that a fourth line does not fit.
View nodeLabel(const std::string& label, const TarvikResolvedTheme& theme)
{
    std::vector<View> sizes;
    for (const double scale : {1.0, 0.925, 0.85, 0.775, smallestLabelScale}) {
        const double size = labelSize * scale;
        const double lineHeight = size * 1.25;
        const double spare = std::max(0.0, (TarvikDiagramLayout::nodeHeight - 3.5 * lineHeight) / 2);
        View text = Text(label)
                        .font(Font::system(size, Font::Weight::medium, theme.design))
                        .foregroundColor(theme.ink)
                        .multilineTextAlignment(TextAlignment::center);
        if (scale == smallestLabelScale)
            text = text.lineLimit(3);
        sizes.push_back(text.padding(Edge::vertical, spare));
    }
    return ViewThatFits(std::move(sizes), false, true).padding(Edge::horizontal, 8);
}

View nodeView(const TarvikDiagramNode& node, const TarvikResolvedTheme& theme)
{
    const auto outline = [&](const Shape& shape, Color fill, Color stroke) {
        return ZStack({shape.fill(fill), shape.stroke(stroke, 1.5)});
    };
    View background;
    switch (node.shape) {
    case TarvikDiagramNode::Shape::box:
        background = outline(RoundedRectangle(8), theme.surface, theme.accent.opacity(edgeOpacity));
        break;
    case TarvikDiagramNode::Shape::rounded:
        background = outline(RoundedRectangle(18), theme.surface, theme.accent.opacity(edgeOpacity));
        break;
    case TarvikDiagramNode::Shape::decision:
        background = outline(Diamond(), theme.accent.opacity(0.14), theme.accent);
        break;
    case TarvikDiagramNode::Shape::circle:
        background = outline(Capsule(), theme.accent.opacity(0.14), theme.accent);
        break;
    }
    return nodeLabel(node.label, theme).frame({.maxWidth = infinity, .maxHeight = infinity}).background(background);
}

} // namespace

Shape Diamond()
{
    return CustomShape([](Rect rect) {
        Path path;
        path.moveTo({rect.midX(), rect.minY()});
        path.lineTo({rect.maxX(), rect.midY()});
        path.lineTo({rect.midX(), rect.maxY()});
        path.lineTo({rect.minX(), rect.midY()});
        path.closeSubpath();
        return path;
    });
}

TarvikDiagramView::TarvikDiagramView(TarvikDiagram diagram, TarvikResolvedTheme theme)
    : diagram(std::move(diagram)),
      layout(std::make_shared<const TarvikDiagramLayout>(this->diagram)),
      theme(std::move(theme))
{}

Point TarvikDiagramView::anchor(const Rect& frame, const Rect& facing)
{
    const double dx = facing.midX() - frame.midX();
    const double dy = facing.midY() - frame.midY();
    if (std::abs(dx) <= std::abs(dy))
        return {frame.midX(), dy > 0 ? frame.maxY() : frame.minY()};
    return {dx > 0 ? frame.maxX() : frame.minX(), frame.midY()};
}

View TarvikDiagramView::body(ViewContext&) const
{
    const Size size = layout->size();
    std::vector<View> layers{Canvas([layout = layout, theme = theme](GraphicsContext& context, Size) {
        for (const TarvikDiagramEdge& edge : layout->edges()) {
            const auto from = layout->frame(edge.from);
            const auto to = layout->frame(edge.to);
            if (from && to)
                drawEdge(context, edge, *from, *to, theme);
        }
    })};
    for (const TarvikDiagramLayout::Placed& placed : layout->placed())
        layers.push_back(nodeView(placed.node, theme)
                             .frame({.width = placed.frame.width, .height = placed.frame.height})
                             .offset(placed.frame.x, placed.frame.y)
                             .id(placed.node.id));
    const View canvas = ZStack({.alignment = Alignment::topLeading}, std::move(layers))
                            .frame({.width = size.width, .height = size.height, .alignment = Alignment::topLeading})
                            .background(View(theme.background));
    return ScrollView({.axis = Axis::vertical, .showsIndicators = false},
                      ScrollView({.axis = Axis::horizontal, .showsIndicators = false}, canvas.padding(2)))
        .frame({.maxWidth = infinity, .alignment = Alignment::topLeading})
        .frame({.height = std::min(size.height + 8, maximumHeight)})
        .accessibilityLabel(TarvikL10n::s("tool.diagram.a11y", {static_cast<long long>(layout->placed().size()),
                                                                static_cast<long long>(layout->edges().size())}));
}
