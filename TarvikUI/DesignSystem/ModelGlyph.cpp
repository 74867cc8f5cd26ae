/*
 * Draws small vector marks for model makers and an Android figure. Both glyph views hand a
 * renderer to one shared canvas helper, which sets the size and hides the drawing from assistive
 * technologies. Coordinates are fractions of the canvas width, so marks scale freely, and later
 * shapes paint over or erase earlier ones, which makes the order of drawing matter.
 */
#include "TarvikUI/DesignSystem/ModelGlyph.hpp"

#include "TarvikViews/Canvas.hpp"

#include <cmath>

using namespace tarvik::views;

namespace {

StrokeStyle plain(double width)
{
    return StrokeStyle{width, LineCap::butt, LineJoin::miter, 10};
}
// The round cap extends a line by half its width at each end, which counts when placing end points
// near an edge.
StrokeStyle rounded(double width, LineJoin join = LineJoin::miter)
{
    return StrokeStyle{width, LineCap::round, join, 10};
}

Path segment(Point a, Point b)
{
    Path path;
    path.moveTo(a);
    path.lineTo(b);
    return path;
}

// s is the side of the square being drawn in; c colours the mark, apart from details that are
// white whatever c is.
void draw(TarvikModelBrand brand, GraphicsContext& g, double s, Color c)
{
    switch (brand) {
    case TarvikModelBrand::claude:
        for (int i = 0; i < 8; ++i) {
            // Each spoke works on its own copy of the context; turning g itself would add up the
            // rotations and affect later drawing.
            GraphicsContext spoke = g;
            // Moving the centre to the origin, turning and moving back rotates the spoke about the
            // middle of the mark.
            spoke.translateBy(0.5 * s, 0.5 * s);
            spoke.rotate(Angle::degrees(45.0 * i));
            spoke.translateBy(-0.5 * s, -0.5 * s);
            // Even spokes start at 0.06 s and are 0.44 s long, odd ones at 0.18 s and 0.32 s long,
            // so long and short alternate.
            const double y0 = i % 2 == 0 ? 0.06 * s : 0.18 * s;
            spoke.stroke(segment({0.5 * s, y0}, {0.5 * s, 0.5 * s}), c, rounded(0.075 * s));
        }
        break;
    case TarvikModelBrand::gemini: {
        Path star;
        star.moveTo({0.5 * s, 0.04 * s});
        star.quadTo({0.96 * s, 0.5 * s}, {0.56 * s, 0.44 * s});
        star.quadTo({0.5 * s, 0.96 * s}, {0.44 * s, 0.56 * s});
        star.quadTo({0.04 * s, 0.5 * s}, {0.44 * s, 0.44 * s});
        star.quadTo({0.5 * s, 0.04 * s}, {0.56 * s, 0.56 * s});
        g.fill(star, c);
        break;
    }
    case TarvikModelBrand::gpt:
        // Six rings of radius 0.17 s stand 60 degrees apart, 0.26 s from the middle. Neighbouring
        // centres are also 0.26 s apart, less than the 0.34 s diameter, so the rings interlock.
        // With half the stroke they reach 0.46 s, inside the canvas.
        for (int k = 0; k < 6; ++k) {
            const double cx = 0.5 * s + 0.26 * s * std::cos(Angle::degrees(60.0 * k).radians);
            const double cy = 0.5 * s + 0.26 * s * std::sin(Angle::degrees(60.0 * k).radians);
            g.stroke(Path::ellipse({cx - 0.17 * s, cy - 0.17 * s, 0.34 * s, 0.34 * s}), c, plain(0.06 * s));
        }
        break;
    case TarvikModelBrand::grok: {
        g.stroke(Path::roundedRect({0.07 * s, 0.07 * s, 0.86 * s, 0.86 * s}, 0.22 * s), c, plain(0.075 * s));
        Path x = segment({0.32 * s, 0.32 * s}, {0.68 * s, 0.68 * s});
        // Starting a second subpath lets a single stroke call draw both diagonals.
        x.moveTo({0.68 * s, 0.32 * s});
        x.lineTo({0.32 * s, 0.68 * s});
        g.stroke(x, c, rounded(0.075 * s));
        break;
    }
    case TarvikModelBrand::qwen: {
        g.stroke(Path::roundedRect({0.08 * s, 0.1 * s, 0.84 * s, 0.62 * s}, 0.3 * s), c, plain(0.07 * s));
        // The tail stays open: both ends, at 0.7 s, lie within the outline's stroke round 0.72 s,
        // so they meet it without a line across.
        Path tail;
        tail.moveTo({0.3 * s, 0.7 * s});
        tail.lineTo({0.26 * s, 0.9 * s});
        tail.lineTo({0.48 * s, 0.7 * s});
        g.stroke(tail, c, rounded(0.07 * s, LineJoin::round));
        // The dots are centred at 0.41 s, the mid-height of the outline.
        for (double x : {0.38, 0.62})
            g.fill(Path::ellipse({(x - 0.05) * s, 0.36 * s, 0.1 * s, 0.1 * s}), c);
        break;
    }
    case TarvikModelBrand::deepseek: {
        g.fill(Path::ellipse({0.1 * s, 0.38 * s, 0.62 * s, 0.42 * s}), c);
        Path tail;
        // The first point lies just inside the body's ellipse, so the two fills join without a
        // gap; the point at 0.86 s cuts the notch in the tail.
        tail.moveTo({0.7 * s, 0.52 * s});
        tail.lineTo({0.92 * s, 0.34 * s});
        tail.lineTo({0.86 * s, 0.58 * s});
        tail.lineTo({0.92 * s, 0.78 * s});
        tail.closeSubpath();
        g.fill(tail, c);
        // Three strokes fan out above the body, ending at 0.34 s so that even their round caps
        // stop short of its top at 0.38 s.
        g.stroke(segment({0.26 * s, 0.34 * s}, {0.2 * s, 0.16 * s}), c, rounded(0.05 * s));
        g.stroke(segment({0.32 * s, 0.34 * s}, {0.32 * s, 0.16 * s}), c, rounded(0.05 * s));
        g.stroke(segment({0.38 * s, 0.34 * s}, {0.44 * s, 0.16 * s}), c, rounded(0.05 * s));
        break;
    }
    case TarvikModelBrand::kimi: {
        g.fill(Path::ellipse({0.12 * s, 0.12 * s, 0.76 * s, 0.76 * s}), c);
        // The clear blend mode is set on a copy, so g keeps its own. The second circle, centred at
        // (0.8 s, 0.4 s), cuts the disc to a crescent through which the background shows; its
        // white is never seen.
        GraphicsContext eraser = g;
        eraser.blendMode = BlendMode::clear;
        eraser.fill(Path::ellipse({0.36 * s, -0.04 * s, 0.88 * s, 0.88 * s}), Color::white);
        break;
    }
    case TarvikModelBrand::glm:
        g.fill(Path::roundedRect({0.1 * s, 0.1 * s, 0.8 * s, 0.8 * s}, 0.22 * s), c);
        g.draw("G", {0.5 * s, 0.5 * s}, Font::system(0.5 * s, Font::Weight::bold), Color::white);
        break;
    }
}

View glyphCanvas(std::function<void(GraphicsContext&, Size)> renderer, double size)
{
    return Canvas(std::move(renderer)).frame({.width = size, .height = size}).accessibilityHidden();
}

} // namespace

View TarvikModelGlyph::body() const
{
    // The closure gets copies of the fields, since drawing may happen after this struct is gone.
    const auto b = brand;
    const Color c = color;
    return glyphCanvas([b, c](GraphicsContext& g, Size canvas) { draw(b, g, canvas.width, c); }, size);
}

View TarvikAndroidGlyph::body() const
{
    const Color c = color;
    return glyphCanvas(
        [c](GraphicsContext& g, Size canvas) {
            const double s = canvas.width;
            g.stroke(segment({0.36 * s, 0.16 * s}, {0.24 * s, 0.02 * s}), c, rounded(0.07 * s));
            g.stroke(segment({0.64 * s, 0.16 * s}, {0.76 * s, 0.02 * s}), c, rounded(0.07 * s));
            Path head;
            head.addArc({0.5 * s, 0.4 * s}, 0.3 * s, Angle::degrees(180), Angle::degrees(360), true);
            // Closing the arc adds the head's flat side at 0.4 s, 0.1 s above the body.
            head.closeSubpath();
            g.fill(head, c);
            // The eyes must follow the head, or its fill would cover them.
            for (double x : {0.35, 0.65})
                g.fill(Path::ellipse({(x - 0.045) * s, (0.285 - 0.045) * s, 0.09 * s, 0.09 * s}), Color::white);
            g.fill(Path::roundedRect({0.2 * s, 0.5 * s, 0.6 * s, 0.34 * s}, 0.1 * s), c);
            // Arms and legs mirror each other about 0.5 s. The arms stand 0.025 s from the body's
            // sides and the legs 0.02 s below it, so the parts stay visibly separate.
            const Rect limbs[] = {{0.065 * s, 0.52 * s, 0.11 * s, 0.28 * s},
                                  {0.305 * s, 0.86 * s, 0.11 * s, 0.12 * s},
                                  {0.825 * s, 0.52 * s, 0.11 * s, 0.28 * s},
                                  {0.585 * s, 0.86 * s, 0.11 * s, 0.12 * s}};
            for (const Rect& limb : limbs)
                g.fill(Path::roundedRect(limb, 0.05 * s), c);
        },
        size);
}
