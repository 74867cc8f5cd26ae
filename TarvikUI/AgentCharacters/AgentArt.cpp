/*
 * Draws an agent's character in layers around a round body. drawAgentFigure picks a painter by the
 * look's id and then draws the face, which therefore lies over the painter's layers. Painters take
 * copies of the context from Figure and change transform, clip and opacity on those, so one
 * layer's motion does not leak into the next. The order of calls is the stacking order: what is
 * drawn before body() is covered where the body overlaps it. The work value drives the painters'
 * motion, while life drives only the blink.
 */
#include "TarvikUI/AgentCharacters/AgentArt.hpp"

#include "TarvikViews/Canvas.hpp"

#include <string_view>

using namespace tarvik::views;
namespace Motion = TarvikPlanetMotion;
namespace Details = TarvikPlanetDetails;

namespace tarvik {

namespace {

constexpr Point centre{60, 62};
// Spans 26 to 94 across and 28 to 96 down, so its middle is (60, 62), the same as centre. Change
// both together, or moons and rings no longer turn and grow around the body.
constexpr Rect bodyBox{26, 28, 68, 68};

// The figure's inputs, handed to every layer.
struct Figure {
    // References, so a Figure must not outlive the call that drawAgentFigure builds it for.
    const TarvikAgentLook& look;
    const GraphicsContext& context;
    double life;
    double work;
    TarvikPlanetDetail detail;

    const TarvikAgentColors& colors() const { return look.colors; }
    bool notMinimal() const { return Details::drawsFace(detail); }
    bool fullOnly() const { return Details::drawsSmallExtras(detail); }

    // A fresh copy of the context for one layer, so its transform, clip and opacity stay its own.
    GraphicsContext layer() const { return context; }
    // The same, clipped to the body first.
    GraphicsContext clippedLayer() const
    {
        // The clip is set before the caller adds a transform, so it stays on the body while the
        // content turns or slides inside it.
        GraphicsContext copy = context;
        copy.clip(Path::ellipse(bodyBox));
        return copy;
    }
};

Path circleIn(double x, double y, double diameter)
{
    // x and y are the corner of the enclosing square, not the middle: circleIn(52.5, 8.5, 15) is
    // centred on (60, 16).
    return Path::ellipse({x, y, diameter, diameter});
}

Path segment(Point from, Point to)
{
    Path path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

Path polygon(const std::vector<Point>& points)
{
    Path path;
    path.addLines(points);
    path.closeSubpath();
    return path;
}

StrokeStyle line(double width, std::vector<double> dash = {}, double dashPhase = 0)
{
    // An empty dash list gives a solid line. Round caps reach half the width past each end, which
    // also narrows the gaps of a dashed line.
    return {.lineWidth = width,
            .lineCap = LineCap::round,
            .lineJoin = LineJoin::miter,
            .miterLimit = 10,
            .dash = std::move(dash),
            .dashPhase = dashPhase};
}

void rotateAbout(GraphicsContext& context, Point point, Angle angle)
{
    // The steps act on drawn points in reverse: the point is moved to the origin, turned there and
    // moved back, so it stays where it was.
    context.translateBy(point.x, point.y);
    context.rotate(angle);
    context.translateBy(-point.x, -point.y);
}

void scaleAbout(GraphicsContext& context, Point point, double x, double y)
{
    context.translateBy(point.x, point.y);
    context.scaleBy(x, y);
    context.translateBy(-point.x, -point.y);
}

void body(const Figure& figure)
{
    figure.layer().fill(Path::ellipse(bodyBox), figure.colors().fill);
}

// A moon turning round the centre: filled, then outlined unless it has no outline.
void moon(const Figure& figure, const Path& shape, Color fill, std::optional<Color> outline, double period,
          bool reversed = false)
{
    GraphicsContext context = figure.layer();
    rotateAbout(context, centre, Motion::rotation(figure.work, period, reversed));
    context.fill(shape, fill);
    if (outline)
        context.stroke(shape, *outline, line(1.5));
}

// A clipped shape that swells and glows about its own centre.
void glowing(const Figure& figure, const Path& shape, Color fill, Point about, double period, double delay)
{
    // The point passed as about has to be the shape's own middle, or the shape drifts as it
    // swells. Opacity is multiplied, so whatever the context already carried is kept.
    const auto glow = Motion::glowDot(figure.work, period, delay);
    GraphicsContext context = figure.clippedLayer();
    scaleAbout(context, about, glow.scale, glow.scale);
    context.opacity *= glow.opacity;
    context.fill(shape, fill);
}

// A spark rising and fading above the figure.
void spark(const Figure& figure, const Path& shape, Point about, double period, double delay)
{
    const auto rise = Motion::sparkUp(figure.work, period, delay);
    GraphicsContext context = figure.layer();
    context.opacity *= rise.opacity;
    // Moving comes before scaling, so the rise keeps its full distance however small the spark is
    // at that moment.
    context.translateBy(0, rise.offset);
    scaleAbout(context, about, rise.scale, rise.scale);
    context.fill(shape, figure.colors().detailFaint);
}

// A ring that grows out from behind the body and fades.
void pulseRing(const Figure& figure, const Path& shape, Color color, double width, double period)
{
    const auto pulse = Motion::pulseRing(figure.work, period);
    GraphicsContext context = figure.layer();
    scaleAbout(context, centre, pulse.scale, pulse.scale);
    context.opacity *= pulse.opacity;
    context.stroke(shape, color, line(width));
}

void face(const Figure& figure)
{
    if (!Details::drawsFace(figure.detail))
        return;
    const TarvikAgentColors& colors = figure.colors();
    if (Details::drawsBlushAndSmile(figure.detail)) {
        GraphicsContext cheeks = figure.layer();
        cheeks.fill(Path::ellipse({41, 67, 10, 6}), colors.blush);
        cheeks.fill(Path::ellipse({69, 67, 10, 6}), colors.blush);
    }
    GraphicsContext eyes = figure.layer();
    // The eyes run from y 56 to 66, so they close towards their middle at 61. The x of the fixed
    // point has no effect because the horizontal factor is 1.
    scaleAbout(eyes, {0, 61}, 1, Motion::blink(figure.life, figure.look.blink));
    eyes.fill(Path::roundedRect({49, 56, 6, 10}, 3), colors.ink);
    eyes.fill(Path::roundedRect({65, 56, 6, 10}, 3), colors.ink);
    if (Details::drawsBlushAndSmile(figure.detail)) {
        Path mouth;
        mouth.moveTo({56, 71});
        // The end point comes first, then the control point. The curve sinks halfway towards the
        // control, to y 72.75, which makes the smile.
        mouth.quadTo({64, 71}, {60, 74.5});
        figure.layer().stroke(mouth, colors.inkSoft, line(2));
    }
}

void luna(const Figure& figure)
{
    const TarvikAgentColors& colors = figure.colors();
    body(figure);
    if (figure.notMinimal()) {
        Path first;
        first.moveTo({34, 74});
        first.cubicTo({78, 64}, {44, 58}, {64, 52});
        Path second;
        second.moveTo({40, 44});
        second.cubicTo({66, 46}, {48, 38}, {60, 39});
        // Only the bands turn: the clip to the body was set before the rotation, so the ends that
        // swing past the edge are cut off.
        GraphicsContext craters = figure.clippedLayer();
        rotateAbout(craters, centre, Motion::rotation(figure.work, 16));
        craters.stroke(first, colors.detailFaint, line(7));
        craters.stroke(second, colors.detailSoft, line(6));
    }
    // Starts at (60, 16), 46 above the centre; with radius 7.5 it clears the body's radius of 34.
    // It is drawn at every level of detail, unlike the bands.
    moon(figure, circleIn(52.5, 8.5, 15), colors.detail, colors.stroke, 7);
}

void atlas(const Figure& figure)
{
    const TarvikAgentColors& colors = figure.colors();
    body(figure);
    GraphicsContext stripes = figure.clippedLayer();
    // With round caps at width 3, each dash of 16 looks 19 long and each gap of 8 looks 5 wide.
    // The moving phase makes the stripes run.
    const StrokeStyle dashed = line(3, {16, 8}, Motion::dashPhase(figure.work, 3.2));
    for (const double y : {48.0, 62.0, 76.0})
        stripes.stroke(segment({22, y}, {98, y}), colors.detailFaint, dashed);
    if (figure.notMinimal()) {
        moon(figure, Path::roundedRect({54, 10, 12, 12}, 3), colors.detail, colors.stroke, 9);
        moon(figure, Path::roundedRect({56, 104, 9, 9}, 2.5), colors.detailSoft, colors.stroke, 13, true);
    }
}

void forge(const Figure& figure)
{
    const TarvikAgentColors& colors = figure.colors();
    body(figure);
    // The three spots share a period of 1.6 and differ in delay, so they do not glow in step.
    glowing(figure, circleIn(33, 43, 14), colors.detail, {40, 50}, 1.6, 0);
    glowing(figure, circleIn(73, 53, 10), colors.detail, {78, 58}, 1.6, 0.5);
    glowing(figure, circleIn(50, 78, 16), colors.detailSoft, {58, 86}, 1.6, 0.9);
    if (figure.fullOnly()) {
        spark(figure, circleIn(45.4, 23.4, 5.2), {48, 26}, 1.9, 0);
        spark(figure, circleIn(56.8, 18.8, 6.4), {60, 22}, 1.9, 0.55);
        spark(figure, circleIn(69.8, 24.8, 4.4), {72, 27}, 1.9, 1.1);
    }
}

void nova(const Figure& figure)
{
    const TarvikAgentColors& colors = figure.colors();
    GraphicsContext rays = figure.layer();
    rotateAbout(rays, centre, Motion::rotation(figure.work, 22));
    Path all;
    const Point ends[8][2] = {{{60, 14}, {60, 6}},    {{60, 118}, {60, 110}}, {{8, 62}, {16, 62}},
                              {{112, 62}, {104, 62}}, {{23, 25}, {29, 31}},   {{97, 99}, {91, 93}},
                              {{97, 25}, {91, 31}},   {{23, 99}, {29, 93}}};
    // The rays are joined into one path and stroked once. Their inner ends lie at least 44 from
    // the centre, outside the body's radius of 34.
    for (const auto& ray : ends)
        all.addPath(segment(ray[0], ray[1]));
    rays.stroke(all, colors.detail, line(3));
    if (figure.notMinimal())
        pulseRing(figure, Path::ellipse(bodyBox), colors.detailFaint, 3, 2.6);
    // Drawn after the ring, so the ring shows only where it has grown past the body's edge.
    body(figure);
    if (figure.fullOnly()) {
        const auto twinkle = Motion::twinkle(figure.work, 1.8);
        // The star's middle (84, 38) lies about 34 from the centre, on the body's rim, so it needs
        // the unclipped layer to be seen whole.
        GraphicsContext star = figure.layer();
        scaleAbout(star, {84, 38}, twinkle.scale, twinkle.scale);
        star.opacity *= twinkle.opacity;
        star.fill(
            polygon({{84, 30}, {86.6, 35.4}, {92, 38}, {86.6, 40.6}, {84, 46}, {81.4, 40.6}, {76, 38}, {81.4, 35.4}}),
            colors.detailSoft);
    }
}

void mira(const Figure& figure)
{
    const TarvikAgentColors& colors = figure.colors();
    body(figure);
    // The bars are white whatever the look, at 0.55 before their glow.
    const Color bar = Color::white.opacity(0.55);
    // The bars stand on one line at y 86 (74 + 12, 66 + 20, 70 + 16), and each one swells about
    // its own middle.
    glowing(figure, Path::roundedRect({42, 74, 7, 12}, 3), bar, {45.5, 80}, 1.7, 0);
    glowing(figure, Path::roundedRect({56, 66, 7, 20}, 3), bar, {59.5, 76}, 1.7, 0.35);
    glowing(figure, Path::roundedRect({70, 70, 7, 16}, 3), bar, {73.5, 78}, 1.7, 0.7);
    if (figure.notMinimal()) {
        moon(figure, circleIn(54.5, 8.5, 11), colors.detail, colors.stroke, 6);
        moon(figure, circleIn(55.5, 105.5, 9), colors.detailSoft, std::nullopt, 9.5, true);
        moon(figure, circleIn(8.5, 58.5, 7), colors.detailFaint, std::nullopt, 14);
    }
}

void iris(const Figure& figure)
{
    const TarvikAgentColors& colors = figure.colors();
    body(figure);
    if (figure.notMinimal()) {
        GraphicsContext spots = figure.clippedLayer();
        spots.fill(circleIn(37, 41, 10), colors.detailSoft);
        spots.fill(circleIn(73, 73, 14), colors.detailSoft);
    }
    const auto sweep = Motion::scan(figure.work, 2.8);
    GraphicsContext scan = figure.clippedLayer();
    scan.opacity *= sweep.opacity;
    // Slides the bar inside a clip that stays put. The bar runs from 24 to 96, wider than the
    // body, so its ends are always cut by the body's edge.
    scan.translateBy(0, sweep.offset);
    scan.fill(Path::roundedRect({24, 60, 72, 3.5}, 1.75), colors.detailFaint);
    if (figure.fullOnly()) {
        GraphicsContext badge = figure.layer();
        // Uses the same period of 2.8 as the sweep, so the badge flashes in step with it; changing
        // one alone makes them drift apart.
        badge.opacity *= Motion::checkFlash(figure.work, 2.8);
        badge.fill(circleIn(76, 22, 24), colors.detail);
        Path check;
        check.moveTo({82, 34});
        check.lineTo({86.5, 38.5});
        check.lineTo({94, 30});
        StrokeStyle stroke = line(3);
        // line() gives mitred joins; the tick's corner is rounded to match its round ends.
        stroke.lineJoin = LineJoin::round;
        // The light accent in every scheme: the badge behind it is the same in both.
        badge.stroke(check, colors.accent(ColorScheme::light), stroke);
    }
}

void aegis(const Figure& figure)
{
    const TarvikAgentColors& colors = figure.colors();
    GraphicsContext orbit = figure.layer();
    rotateAbout(orbit, centre, Motion::rotation(figure.work, 11));
    // Radius 44 around the same centre, outside the body. The dashes are what make the turning
    // visible.
    orbit.stroke(circleIn(16, 18, 88), colors.detail, line(3, {30, 22}));
    if (figure.notMinimal())
        pulseRing(figure, circleIn(20, 22, 80), colors.detailSoft, 2.5, 3);
    body(figure);
    if (figure.notMinimal()) {
        Path shield;
        shield.moveTo({60, 40});
        shield.lineTo({76, 46});
        shield.lineTo({76, 60});
        // The end point comes first, then the two controls. This curve runs down the right side to
        // the tip at (60, 80), and the next mirrors it about x 60.
        shield.cubicTo({60, 80}, {76, 71}, {68, 77});
        shield.cubicTo({44, 60}, {52, 77}, {44, 71});
        shield.lineTo({44, 46});
        shield.closeSubpath();
        GraphicsContext context = figure.clippedLayer();
        context.opacity *= Motion::breathe(figure.work, 2.8);
        context.fill(shield, colors.detailFaint);
    }
}

void made(const Figure& figure)
{
    const TarvikAgentColors& colors = figure.colors();
    body(figure);
    const auto facet = [&](std::vector<Point> corners, Color color, double delay) {
        GraphicsContext context = figure.clippedLayer();
        // Halves the swing of the glow: a glow of 0 leaves the facet at 0.5 and a glow of 1 gives
        // 1, so the facets do not vanish.
        context.opacity *= 0.5 + 0.5 * Motion::glowDot(figure.work, 2.4, delay).opacity;
        context.fill(polygon(corners), color);
    };
    // Neighbouring facets repeat the same corners, such as (54, 34) and (62, 66), so a corner
    // moved in one must move in the others. Corners outside the body are trimmed by the clip.
    facet({{22, 62}, {54, 34}, {62, 66}, {30, 84}}, colors.detail, 0);
    facet({{54, 34}, {92, 52}, {78, 78}, {62, 66}}, colors.detailSoft, 0.8);
    facet({{30, 84}, {62, 66}, {78, 78}, {58, 104}}, colors.detailFaint, 1.6);
    if (figure.fullOnly())
        spark(figure, circleIn(82.6, 26.6, 6.8), {86, 30}, 2.2, 0.3);
}

} // namespace

void drawAgentFigure(const TarvikAgentLook& look, views::GraphicsContext& context, double life, double work,
                     TarvikPlanetDetail detail)
{
    using Painter = void (*)(const Figure&);
    static constexpr std::pair<std::string_view, Painter> figures[] = {
        {"luna", luna}, {"atlas", atlas}, {"forge", forge}, {"nova", nova},
        {"iris", iris}, {"aegis", aegis}, {"mira", mira},
    };
    const Figure figure{look, context, life, work, detail};
    // The painter for any id that is not in the table; ids are matched exactly, including case.
    Painter painter = made;
    for (const auto& [id, paint] : figures) {
        if (look.id == id) {
            painter = paint;
            break;
        }
    }
    painter(figure);
    face(figure);
}

} // namespace tarvik
