/*
 * Draws a flowchart whose layout is already known: one canvas paints the edges, and a view for
 * each node lies over it at its laid-out frame. The constructor computes the layout and copies the
 * edge list once, and `body` shares both with the canvas. Two nested scroll views, one for each
 * axis, report their offset and size into the "seen" state. `body` widens that rectangle to `near`
 * and leaves out nodes and edges that do not touch it.
 */
#include "TarvikUI/Tools/DiagramView.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace tarvik::views;

namespace {

// Shared by the edge lines and the outlines of box and rounded nodes, so that both keep the same
// strength.
constexpr double edgeOpacity = 0.55;
constexpr double arrowLength = 7;
constexpr double labelSize = 12;
constexpr double smallestLabelScale = 0.7;
// The width assumed shown before the scroll views first report theirs: wider than a card.
constexpr double initialSeenWidth = 1200;

// The smallest rectangle holding both.
Rect enclosing(const Rect& a, const Rect& b)
{
    // A Rect holds a corner and a size, so the far sides are turned back into a width and a
    // height. Spans of 0 to 100 and 150 to 250 give x 0 and width 250, gap included.
    const double left = std::min(a.minX(), b.minX());
    const double top = std::min(a.minY(), b.minY());
    return {left, top, std::max(a.maxX(), b.maxX()) - left, std::max(a.maxY(), b.maxY()) - top};
}

void drawEdge(GraphicsContext& context, const TarvikDiagramEdge& edge, const Rect& from, const Rect& to,
              const TarvikResolvedTheme& theme)
{
    // The two calls swap their arguments, so each end sits on the side of its own node that faces
    // the other.
    const Point start = TarvikDiagramView::anchor(from, to);
    const Point end = TarvikDiagramView::anchor(to, from);
    const Color line = theme.inkSoft.opacity(edgeOpacity);

    Path stroke;
    stroke.moveTo(start);
    stroke.lineTo(end);
    context.stroke(stroke, line, StrokeStyle{.lineWidth = 1.4, .lineCap = LineCap::round});

    // The head is a triangle with its tip on `end` and its back corners `arrowLength` away, turned
    // by `spread` to either side of the line. For an edge straight down the angle is pi / 2, which
    // puts the corners about 6.3 above the tip and 3.0 to its left and right. `atan2` takes both
    // distances, so a vertical line needs no special case.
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
        // The padding above and below leaves a height of 3.5 lines: three fit and a fourth does
        // not. At full size a line counts as 15, so 52.5 is left. When the node is lower than
        // that, the padding stops at 0 instead of going negative.
        const double spare = std::max(0.0, (TarvikDiagramLayout::nodeHeight - 3.5 * lineHeight) / 2);
        View text = Text(label)
                        .font(Font::system(size, Font::Weight::medium, theme.design))
                        .foregroundColor(theme.ink)
                        .multilineTextAlignment(TextAlignment::center);
        // Only the last size has a line limit, so only there can the text be cut. The exact
        // comparison of doubles holds because the list contains this very constant.
        if (scale == smallestLabelScale)
            text = text.lineLimit(3);
        sizes.push_back(text.padding(Edge::vertical, spare));
    }
    return ViewThatFits(std::move(sizes), false, true).padding(Edge::horizontal, 8);
}

View nodeView(const TarvikDiagramNode& node, const TarvikResolvedTheme& theme)
{
    // The fill lies under the stroke, so the outline keeps its full width visible.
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
    // The label grows to the frame that `body` gives the node before the background is attached,
    // so the outline follows the node's frame and not the size of its text.
    return nodeLabel(node.label, theme).frame({.maxWidth = infinity, .maxHeight = infinity}).background(background);
}

} // namespace

Shape Diamond()
{
    // The path is built from the rectangle it is handed, so the rhombus follows any size. The
    // corners run top, right, bottom, left.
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

// The parameter is moved from first, so the later initializers read `this->diagram`. That relies
// on `diagram` being declared before `layout` and `drawnEdges`, since members are initialized in
// declaration order.
TarvikDiagramView::TarvikDiagramView(TarvikDiagram diagram, TarvikResolvedTheme theme)
    : diagram(std::move(diagram)),
      layout(std::make_shared<const TarvikDiagramLayout>(this->diagram)),
      theme(std::move(theme)),
      drawnEdges(std::make_shared<const std::vector<TarvikDiagramEdge>>(this->diagram.edges))
{}

Point TarvikDiagramView::anchor(const Rect& frame, const Rect& facing)
{
    // The distances run from centre to centre, and the larger one picks the side. A neighbour 30
    // across and 80 down is met at the middle of the bottom side; one 80 across and 30 down at the
    // right side. Frames with the same centre give the top.
    const double dx = facing.midX() - frame.midX();
    const double dy = facing.midY() - frame.midY();
    if (std::abs(dx) <= std::abs(dy))
        return {frame.midX(), dy > 0 ? frame.maxY() : frame.minY()};
    return {dx > 0 ? frame.maxX() : frame.minX(), frame.midY()};
}

View TarvikDiagramView::body(ViewContext& context) const
{
    const Size size = layout->size();
    // The part of the chart the scroll views show, as they last reported it. Only nodes and edges
    // within a screen of it are built and drawn, so a chart of hundreds of nodes costs what its
    // visible part does; the screen around it keeps a scroll step from uncovering unbuilt ones.
    const auto seen = context.state<Rect>("seen", Rect{0, 0, initialSeenWidth, maximumHeight});
    const Rect shown = seen.get();
    // One shown size is added on each side. With an offset of 500 and a height of 340, `near` runs
    // from 160 to 1180 down the chart.
    const Rect near{shown.x - shown.width, shown.y - shown.height, shown.width * 3, shown.height * 3};
    std::vector<View> layers{
        Canvas([layout = layout, edges = drawnEdges, theme = theme, near](GraphicsContext& graphics, Size) {
            const auto& placed = layout->placed();
            for (std::size_t i = 0; i < edges->size(); ++i) {
                // Links and edges are matched by position, so the edge list must stay the one the
                // layout was made from.
                const TarvikDiagramLayout::Link link = layout->links()[i];
                // This test must come before `from` and `to` are used as indexes into `placed`.
                if (link.from == TarvikDiagramLayout::unplaced || link.to == TarvikDiagramLayout::unplaced)
                    continue;
                const Rect& from = placed[link.from].frame;
                const Rect& to = placed[link.to].frame;
                // The whole span of the edge is tested, not its two nodes, so a long edge crossing
                // the visible part is drawn even when both its nodes lie outside.
                if (near.intersects(enclosing(from, to)))
                    drawEdge(graphics, (*edges)[i], from, to, theme);
            }
        })};
    for (const TarvikDiagramLayout::Placed& placed : layout->placed()) {
        if (!near.intersects(placed.frame))
            continue;
        // The stack aligns to its top left corner, so the layout's coordinates serve directly as
        // offsets. The node's id keeps its identity steady while scrolling changes which nodes are
        // in the list.
        layers.push_back(nodeView(placed.node, theme)
                             .frame({.width = placed.frame.width, .height = placed.frame.height})
                             .offset(placed.frame.x, placed.frame.y)
                             .id(placed.node.id));
    }
    // The frame has the size of the whole layout, so the scrollable area does not change with the
    // number of nodes built.
    const View canvas = ZStack({.alignment = Alignment::topLeading}, std::move(layers))
                            .frame({.width = size.width, .height = size.height, .alignment = Alignment::topLeading})
                            .background(View(theme.background));
    // Each scroll view knows one axis only. Its report starts from the stored rectangle and
    // replaces that axis's offset and extent, leaving what the other one reported.
    const auto report = [seen](bool across, const ScrollGeometry& geometry) {
        Rect next = seen.get();
        if (across) {
            next.x = geometry.contentOffset.x;
            next.width = geometry.containerSize.width;
        } else {
            next.y = geometry.contentOffset.y;
            next.height = geometry.containerSize.height;
        }
        // An unchanged report writes nothing, so it cannot set off a needless rebuild.
        if (next != seen.get())
            seen.set(next);
    };
    const View across = ScrollView({.axis = Axis::horizontal, .showsIndicators = false}, canvas.padding(2))
                            .onScrollGeometryChange(
                                [report](const ScrollGeometry& geometry) { report(true, geometry); });
    // A chart 200 high gets a frame of 208, while a tall one stops at `maximumHeight` and scrolls.
    // The spoken counts come from the whole chart, not from the part that is built.
    return ScrollView({.axis = Axis::vertical, .showsIndicators = false}, across)
        .onScrollGeometryChange([report](const ScrollGeometry& geometry) { report(false, geometry); })
        .frame({.maxWidth = infinity, .alignment = Alignment::topLeading})
        .frame({.height = std::min(size.height + 8, maximumHeight)})
        .accessibilityLabel(TarvikL10n::s("tool.diagram.a11y", {static_cast<long long>(layout->placed().size()),
                                                                static_cast<long long>(diagram.edges.size())}));
}
