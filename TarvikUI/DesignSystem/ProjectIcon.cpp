/*
 * Turns one integer into a picture: body() paints a rounded tile, then has a pattern drawn into a
 * clipped and rotated copy of the graphics context. Pattern, turn and inversion are successive
 * digits of the seed's magnitude, so they repeat every 96 magnitudes. The drawing helpers measure
 * from the tile's top left corner and take lengths as fractions of the canvas, which keeps the
 * proportions at different sizes. No random source is involved: the noise dots too are computed
 * from the seed alone.
 */
#include "TarvikUI/DesignSystem/ProjectIcon.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <cmath>
#include <numbers>

uint64_t ProjectIcon::magnitude() const
{
    // Converting before negating avoids signed overflow: -5 gives 5, and the most negative seed
    // gives 2^63, which int64_t cannot hold.
    return seed < 0 ? uint64_t{0} - static_cast<uint64_t>(seed) : static_cast<uint64_t>(seed);
}

ProjectIcon::Pattern ProjectIcon::pattern() const
{
    // The remainder is cast straight to the enum, so 12 must equal the number of enumerators, and
    // reordering them changes the icon of existing seeds. Seed 67 gives 67 % 12 = 7, the wave.
    return static_cast<Pattern>(magnitude() % 12);
}
int ProjectIcon::quarterTurns() const
{
    // Dividing by 12 removes the part already spent on the pattern, so each pattern can occur with
    // each turn. Seed 67 gives 67 / 12 = 5 and 5 % 4 = 1, one quarter turn.
    return static_cast<int>((magnitude() / 12) % 4);
}
bool ProjectIcon::inverted() const
{
    // Twelve patterns times four turns use up 48 values, and the next block of 48 repeats them
    // with the colours swapped. Seed 67 gives 67 / 48 = 1, so it is inverted.
    return (magnitude() / 48) % 2 == 1;
}

std::vector<ProjectIcon::Dot> ProjectIcon::noiseDots(double w, double h) const
{
    constexpr uint64_t step = 0x5851F42D4C957F2DULL;
    // The signed seed is used here, so 5 and -5 share pattern, turn and colours but start their
    // dots from different values. All arithmetic is on uint64_t, where overflow wraps by
    // definition.
    const uint64_t base = static_cast<uint64_t>(seed) * 0x9E3779B1ULL;
    uint64_t y = base - 0x3B569C266F6D8057ULL;
    uint64_t x = y - step;
    uint64_t s = y + step;
    uint64_t o = y - 0x4F5C17A566D501A6ULL;
    // The shift folds high bits into the low ones first, because the low bits of a product depend
    // only on the low bits of its factors.
    auto mix = [](uint64_t v) { return (v ^ (v >> 29)) * 0x2545F4914F6CDD1DULL; };
    std::vector<Dot> dots;
    dots.reserve(64);
    for (int i = 0; i < 64; ++i) {
        // A remainder from 0 to 999 is scaled into a range: the radius lies from 0.015 to just
        // under 0.05 of the width, and the centres from 0.08 to just under 0.92 of each side. A
        // remainder of 500 puts a centre at 0.5.
        const double r = w * (static_cast<double>(mix(s) % 1000) * 0.035 / 1000 + 0.015);
        const double cx = w * (static_cast<double>(mix(x) % 1000) * 0.84 / 1000 + 0.08);
        const double cy = h * (static_cast<double>(mix(y) % 1000) * 0.84 / 1000 + 0.08);
        dots.push_back({cx, cy, r, mix(o) % 3 == 0 ? 0.35 : 1.0});
        // The four counters advance by the same step but began at different offsets, so one dot's
        // position, radius and opacity come from different inputs to the mixer.
        x += 0x6147D0B53255FCB4ULL;
        y += 0x6147D0B53255FCB4ULL;
        s += 0x6147D0B53255FCB4ULL;
        o += 0x6147D0B53255FCB4ULL;
    }
    return dots;
}

namespace {

using namespace tarvik::views;

StrokeStyle stroke(double width, LineCap cap = LineCap::butt)
{
    return StrokeStyle{width, cap, LineJoin::miter, 10};
}

Path arc(Point centre, double radius, double fromDegrees, double toDegrees)
{
    Path path;
    path.addArc(centre, radius, Angle::degrees(fromDegrees), Angle::degrees(toDegrees), true);
    return path;
}

// Dots on a five by five grid, shrinking away from the top left corner.
void drawDotDensity(GraphicsContext& g, double w, Color ink)
{
    const double c = w / 6;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) {
            const double x = c * j, y = c * i;
            // The radius falls with the distance from the corner. At a width of 36 the cell is 6:
            // the first dot gets about 2.07, while the last, at (30, 30), would get about 0.29 and
            // is dropped by the test below.
            const double r0 = 0.42 * c * (1 - 0.75 * std::hypot(x, y) / w);
            if (r0 > 0.6)
                g.fill(Path::ellipse({x - r0, y - r0, 2 * r0, 2 * r0}), ink);
        }
}

// Four bars of different heights standing on the bottom edge.
void drawVerticalBars(GraphicsContext& g, double w, double h, Color ink)
{
    // Four bars and five equal gaps fill the width exactly: at 36, bars of 4.68 and gaps of 3.456.
    const double b = 0.13 * w, gap = (w - 4 * b) / 5;
    const double fractions[] = {0.58, 1.0, 0.44, 0.78};
    for (int i = 0; i < 4; ++i) {
        const double height = fractions[i] * h;
        g.fill(Path::roundedRect({gap + (b + gap) * i, h - height, b, height}, 0.35 * b),
               ink.opacity(i == 2 ? 0.6 : 1));
    }
}

// Three rounded squares inside one another, filled and outlined in turn.
void drawInscribedSquares(GraphicsContext& g, double w, double h, Color ink)
{
    const double midX = w / 2, midY = h / 2;
    double side = 0.78 * w;
    for (int n = 3; n >= 1; --n) {
        const Path square = Path::roundedRect({midX - side / 2, midY - side / 2, side, side}, 0.14 * side);
        if (n % 2 == 1)
            g.fill(square, ink.opacity(n == 3 ? 1 : 0.6));
        else
            g.stroke(square, ink, stroke(0.05 * w));
        side /= 1.9;
    }
}

// Alternate squares of a three by three grid, the middle row shifted by half a square.
void drawCheckerShift(GraphicsContext& g, double w, double h, Color ink)
{
    const double midX = w / 2, midY = h / 2;
    const double c = 0.26 * w;
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k) {
            // Keeps the cells whose row and column have the same parity: columns 0 and 2 in the
            // outer rows, column 1 in the middle one, five squares in all.
            if (row % 2 != k % 2)
                continue;
            const double shift = row == 1 ? 0.5 * c : 0;
            g.fill(Path::roundedRect({midX - 1.5 * c + c * k + shift, midY - 1.5 * c + c * row, 0.86 * c, 0.86 * c},
                                     0.16 * c),
                   ink);
        }
}

// Two sine waves, the lower one faint.
void drawWave(GraphicsContext& g, double w, double h, Color ink)
{
    const double midY = h / 2;
    for (int k = 0; k < 2; ++k) {
        const double y0 = k == 0 ? midY - 0.14 * h : midY + 0.14 * h;
        Path path;
        path.moveTo({0.1 * w, y0});
        path.lineTo({0.1 * w, y0});
        // The angle ends at 2.5 pi, one and a quarter periods, so the curve stops at full
        // amplitude rather than on its base line.
        for (int i = 1; i <= 40; ++i)
            path.lineTo({w * (0.1 + 0.8 * i / 40.0), y0 + 0.13 * h * std::sin(2.5 * std::numbers::pi * i / 40.0)});
        g.stroke(path, ink.opacity(k == 0 ? 1 : 0.35), stroke(0.06 * w, LineCap::round));
    }
}

// Twelve rays of two lengths around a dot.
void drawRadialRays(GraphicsContext& g, double w, double h, Color ink)
{
    const double midX = w / 2, midY = h / 2;
    for (int i = 0; i < 12; ++i) {
        const double theta = Angle::degrees(30.0 * i).radians;
        const double length = i % 2 == 0 ? 0.42 * w : 0.3 * w;
        Path ray;
        // Rays start at 0.16 of the width, clear of the centre dot, whose radius is 0.07.
        ray.moveTo({midX + 0.16 * w * std::cos(theta), midY + 0.16 * w * std::sin(theta)});
        ray.lineTo({midX + length * std::cos(theta), midY + length * std::sin(theta)});
        g.stroke(ray, ink.opacity(i % 2 == 0 ? 1 : 0.6), stroke(0.055 * w, LineCap::round));
    }
    g.fill(Path::ellipse({midX - 0.07 * w, midY - 0.07 * w, 0.14 * w, 0.14 * w}), ink);
}

// Two outlined circles with their overlap filled.
void drawIntersectingCircles(GraphicsContext& g, double w, double h, Color ink)
{
    const double midX = w / 2, midY = h / 2;
    const double radius = 0.26 * w;
    const Rect left{midX - 0.17 * w - radius, midY - radius, 2 * radius, 2 * radius};
    const Rect right{midX + 0.17 * w - radius, midY - radius, 2 * radius, 2 * radius};
    // The clip goes on a copy, so the outlines stroked through `g` afterwards are not cut to the
    // left circle.
    GraphicsContext lens = g;
    lens.clip(Path::ellipse(left));
    lens.fill(Path::ellipse(right), ink);
    g.stroke(Path::ellipse(left), ink.opacity(0.6), stroke(0.05 * w));
    g.stroke(Path::ellipse(right), ink.opacity(0.6), stroke(0.05 * w));
}

void drawPattern(const ProjectIcon& icon, GraphicsContext& g, Rect r, Color ink)
{
    // Only the rectangle's width and height are read; patterns are laid out from (0, 0), which is
    // the origin body() passes.
    const double w = r.width, h = r.height, midX = w / 2, midY = h / 2;
    const Point centre{midX, midY};
    switch (icon.pattern()) {
    case ProjectIcon::Pattern::concentricArcs:
        for (int i = 0; i < 3; ++i)
            g.stroke(arc(centre, w * (0.4 - 0.115 * i), 52.0 * i, 52.0 * i + 275), ink.opacity(i == 1 ? 0.6 : 1),
                     stroke(0.07 * w, LineCap::round));
        break;
    case ProjectIcon::Pattern::diagonalHatch: {
        Path path;
        // Each line moves right by the full height as it rises, so the first must start that far
        // left of the tile; starting at 0 would leave the upper left half bare.
        for (double x = -h; x < w; x += 0.16 * w) {
            path.moveTo({x, h});
            path.lineTo({x + h, 0});
        }
        g.stroke(path, ink, stroke(0.07 * w));
        break;
    }
    case ProjectIcon::Pattern::dotDensity: drawDotDensity(g, w, ink); break;
    case ProjectIcon::Pattern::verticalBars: drawVerticalBars(g, w, h, ink); break;
    case ProjectIcon::Pattern::inscribedSquares: drawInscribedSquares(g, w, h, ink); break;
    case ProjectIcon::Pattern::semicircle: {
        Path lower = arc(centre, 0.34 * w, 0, 180);
        lower.closeSubpath();
        g.fill(lower, ink);
        g.stroke(arc(centre, 0.34 * w, 180, 360), ink.opacity(0.6), stroke(0.055 * w));
        break;
    }
    case ProjectIcon::Pattern::checkerShift: drawCheckerShift(g, w, h, ink); break;
    case ProjectIcon::Pattern::wave: drawWave(g, w, h, ink); break;
    case ProjectIcon::Pattern::radialRays: drawRadialRays(g, w, h, ink); break;
    case ProjectIcon::Pattern::intersectingCircles: drawIntersectingCircles(g, w, h, ink); break;
    case ProjectIcon::Pattern::steps: {
        // Four steps share 0.8 of the width and climb to 0.68 of the height. On a 36 by 36 canvas
        // each is 7.2 wide and 6.12 higher than the one before, the last reaching 24.48.
        const double sw = 0.25 * 0.8 * w, sh = 0.25 * 0.68 * h;
        for (int i = 0; i < 4; ++i)
            g.fill(Path::roundedRect({0.1 * w + sw * i, 0.9 * h - sh * (i + 1), 0.9 * sw, sh * (i + 1)}, 0.12 * sw),
                   ink.opacity(i == 3 ? 1 : 0.45));
        break;
    }
    case ProjectIcon::Pattern::noiseField: {
        GraphicsContext field = g;
        // Dot centres are spread over a rectangle; this clip rounds the field off and cuts away
        // dots in the corners.
        field.clip(Path::ellipse({0.08 * w, 0.08 * w, w - 0.16 * w, h - 0.16 * w}));
        for (const auto& dot : icon.noiseDots(w, h))
            field.fill(Path::ellipse({dot.x - dot.radius, dot.y - dot.radius, 2 * dot.radius, 2 * dot.radius}),
                       ink.opacity(dot.opacity));
        break;
    }
    }
}

} // namespace

tarvik::views::View ProjectIcon::body(tarvik::views::ViewContext& ctx) const
{
    // The drawing closure keeps its own copy of the icon, so it does not rely on this object still
    // existing when it runs.
    const ProjectIcon icon = *this;
    const bool dark = inverted();
    const Color background = dark ? Color::black : Color::white;
    const Color ink = dark ? Color::white : Color::black;
    View canvas = Canvas([icon, background, ink](GraphicsContext& g, Size s) {
        const Rect r{0, 0, s.width, s.height};
        const Path shape = Path::roundedRect(r, 0.3 * s.width);
        g.fill(shape, background);
        GraphicsContext inside = g;
        inside.clip(shape);
        // Moving the origin to the centre, rotating and moving back turns the pattern about the
        // middle of the tile; rotating alone would swing it around the top left corner. The
        // background is filled before this and stays unturned.
        inside.translateBy(s.width / 2, s.height / 2);
        inside.rotate(Angle::degrees(90.0 * icon.quarterTurns()));
        inside.translateBy(-s.width / 2, -s.height / 2);
        drawPattern(icon, inside, r, ink);
    });
    // Only the white tile gets a border line. Its corner radius uses the same 0.3 factor as the
    // tile, and the two must change together for the curves to match.
    View outline = dark ? EmptyView()
                        : View(RoundedRectangle(0.3 * size)
                                   .stroke(tarvik::themed(ctx, TarvikTokens::Colors::border()), StrokeStyle{1}));
    return canvas.frame({.width = size, .height = size}).overlay(outline).accessibilityLabel("Project icon");
}
