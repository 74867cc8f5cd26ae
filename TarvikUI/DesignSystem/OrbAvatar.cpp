/*
 * Paints an agent's cloud face and wraps it as a view. draw works in fixed design coordinates,
 * using features for the eyes and smile and cornerMark for the sign at the upper right; body
 * scales the result to the wanted size and may put a tinted circle behind it. The attribute
 * selects the shapes, while the look's colours tint them.
 */
#include "TarvikUI/DesignSystem/OrbAvatar.hpp"

#include "TarvikUI/DesignSystem/LineDrawing.hpp"
#include "TarvikUI/DesignSystem/OrbAgents.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;
using Attribute = TarvikOrbAgentLook::Attribute;

namespace {

constexpr double designSide = 104;

// Flat ends stop exactly at the given points, so the schema bar from x 49 to 55 just meets the
// edges of both eye frames.
StrokeStyle buttStroke(double width)
{
    return StrokeStyle{width, LineCap::butt, LineJoin::miter, 10};
}

// The control point comes last, and the curve reaches only halfway to it: from y 56 with the
// control at 61, the lowest point is 58.5.
Path curve(Point from, Point to, Point control)
{
    Path path;
    path.moveTo(from);
    path.quadTo(to, control);
    return path;
}

// The switch draws only the eyes; the smile after it is common to every attribute. Since y grows
// downwards, a control point below the ends makes a curve sag, as in the moon's closed lids, and
// one above makes it arch, as in the right eye of lens.
void features(GraphicsContext& g, Attribute attribute, Color face)
{
    switch (attribute) {
    case Attribute::moon:
        g.stroke(curve({39, 56}, {49, 56}, {44, 61}), face, tarvik::roundStroke(2.8));
        g.stroke(curve({57, 56}, {67, 56}, {62, 61}), face, tarvik::roundStroke(2.8));
        break;
    case Attribute::schema:
        g.stroke(Path::roundedRect({34, 49, 15, 12}, 3.5), face, buttStroke(2.4));
        g.stroke(Path::roundedRect({55, 49, 15, 12}, 3.5), face, buttStroke(2.4));
        g.stroke(tarvik::line({49, 55}, {55, 55}), face, buttStroke(2.4));
        g.fill(Path::ellipse({39, 52.5, 5, 5}), face);
        g.fill(Path::ellipse({60, 52.5, 5, 5}), face);
        break;
    // A single bar spans both eye positions, so there is no separate left and right eye.
    case Attribute::spark: g.fill(Path::roundedRect({33, 50, 38, 11}, 5), face); break;
    case Attribute::lens:
        g.fill(Path::ellipse({37, 51, 11, 11}), face);
        g.stroke(curve({58, 57}, {68, 57}, {63, 52}), face, tarvik::roundStroke(2.8));
        break;
    case Attribute::eye:
        g.fill(Path::ellipse({37, 50, 12, 12}), face);
        g.fill(Path::ellipse({56, 50, 12, 12}), face);
        // The white glints must come after the pupils, which would otherwise cover them.
        g.fill(Path::ellipse({43, 52, 4, 4}), Color::white);
        g.fill(Path::ellipse({62, 52, 4, 4}), Color::white);
        break;
    case Attribute::shield:
        g.fill(Path::roundedRect({32, 48, 40, 13}, 6), face);
        g.fill(Path::roundedRect({36, 51, 8, 4}, 2), Color::white.opacity(0.35));
        break;
    case Attribute::flag:
        g.fill(Path::ellipse({38, 52, 8, 8}), face);
        g.fill(Path::ellipse({58, 52, 8, 8}), face);
        break;
    }
    g.stroke(curve({49, 67}, {57, 67}, {53, 70.5}), face, tarvik::roundStroke(2.4));
}

// The marks stay within about x 75 to 97 and y 13 to 33, above the eyes and to the right of the
// cloud's top, so a new mark should keep to that area.
void cornerMark(GraphicsContext& g, Attribute attribute, Color face)
{
    switch (attribute) {
    case Attribute::moon: {
        Path crescent;
        crescent.addEllipse({75, 15, 18, 18});
        crescent.addEllipse({80.5, 13, 16, 16});
        g.fill(crescent, face, FillStyle{true, true});
        break;
    }
    case Attribute::schema: {
        Path beam = tarvik::line({78, 20}, {90, 20});
        // Each moveTo begins a new subpath, so the stem and the lower bar are not joined to the
        // previous stroke by a stray line.
        beam.moveTo({84, 20});
        beam.lineTo({84, 31});
        beam.moveTo({78, 31});
        beam.lineTo({90, 31});
        g.stroke(beam, face, tarvik::roundStroke(2.4));
        break;
    }
    case Attribute::spark: {
        Path sparkle = tarvik::line({84, 17}, {84, 31});
        // These three strokes and the vertical one all cross at (84, 24), giving an eight-pointed
        // star.
        for (auto [a, b] : {std::pair<Point, Point>{{77, 24}, {91, 24}}, {{79, 19}, {89, 29}}, {{89, 19}, {79, 29}}}) {
            sparkle.moveTo(a);
            sparkle.lineTo(b);
        }
        g.stroke(sparkle, face, tarvik::roundStroke(2.2));
        break;
    }
    case Attribute::lens:
        g.stroke(Path::ellipse({76, 16, 14, 14}), face, buttStroke(2.4));
        g.stroke(tarvik::line({88, 28}, {93, 33}), face, tarvik::roundStroke(2.8));
        break;
    case Attribute::eye: {
        Path outline;
        outline.moveTo({75, 24});
        // The two curves bow to y 19.5 and 28.5, leaving the pupil centred between them at (84,
        // 24).
        outline.quadTo({93, 24}, {84, 15});
        outline.quadTo({75, 24}, {84, 33});
        g.stroke(outline, face, buttStroke(2.2));
        g.fill(Path::ellipse({80.5, 20.5, 7, 7}), face);
        break;
    }
    case Attribute::shield: {
        Path shield;
        shield.moveTo({84, 15});
        shield.lineTo({93, 19});
        shield.quadTo({84, 33}, {93, 29});
        shield.quadTo({75, 19}, {75, 29});
        shield.closeSubpath();
        g.fill(shield, face);
        break;
    }
    case Attribute::flag: {
        g.stroke(tarvik::line({78, 15}, {78, 33}), face, tarvik::roundStroke(2.4));
        Path pennant;
        // The pennant's straight edge lies on the pole at x 78, so the two shapes join without a
        // gap.
        pennant.moveTo({78, 17});
        pennant.lineTo({91, 21});
        pennant.lineTo({78, 25});
        pennant.closeSubpath();
        g.fill(pennant, face);
        break;
    }
    }
}

} // namespace

void TarvikOrbAvatar::draw(GraphicsContext& g, const TarvikOrbAgentLook& look)
{
    Path cloud;
    for (const Rect& r : {Rect{20, 48, 64, 38}, Rect{17, 43, 30, 30}, Rect{33, 26, 42, 42}, Rect{61, 45, 28, 28}})
        cloud.addEllipse(r);
    // One fill of the combined path merges the four ellipses; separate fills would show their
    // overlaps if the body colour were translucent.
    g.fill(cloud, look.body);
    // Painted before the features because it reaches down to y 53 and would otherwise lighten the
    // tops of the eyes.
    g.fill(Path::ellipse({35, 29, 24, 24}), Color::white.opacity(0.2));
    features(g, look.attribute, look.face);
    g.fill(Path::ellipse({30, 62, 10, 6}), Color::white.opacity(0.3));
    g.fill(Path::ellipse({66, 62, 10, 6}), Color::white.opacity(0.3));
    cornerMark(g, look.attribute, look.face);
}

// Uses stored looks only and does not fall back to a derived one, so the caller must handle the
// empty result.
std::optional<TarvikOrbAvatar> TarvikOrbAvatar::forAgent(std::string_view id, double size, bool showsBacking)
{
    auto look = TarvikOrbAgents::look(id);
    if (!look)
        return std::nullopt;
    return TarvikOrbAvatar{std::move(*look), size, showsBacking};
}

View TarvikOrbAvatar::body() const
{
    // The canvas callback captures a copy, so it does not depend on this avatar still existing
    // when it runs.
    const TarvikOrbAgentLook drawn = look;
    View face = Canvas([drawn](GraphicsContext& g, Size s) {
                    // The padding shrinks the canvas, not the backing: at size 40 with a backing
                    // the canvas is 32 wide and the scale about 0.31, against 0.38 without one.
                    g.scaleBy(s.width / designSide, s.width / designSide);
                    draw(g, drawn);
                }).padding(showsBacking ? size * 0.1 : 0);
    std::vector<View> layers;
    if (showsBacking)
        layers.push_back(Circle().fill(look.body.opacity(0.18)));
    layers.push_back(face);
    // The face is hidden from assistive technology, so the agent's name has to come from elsewhere
    // on the screen.
    return ZStack(std::move(layers)).frame({.width = size, .height = size}).accessibilityHidden();
}
