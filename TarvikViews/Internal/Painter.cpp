/*
 * Turns colours, paths, strokes, fonts and styles into their Qt counterparts and paints nodes and
 * layers with them. A Painter either records into a DisplayList or works on a live QPainter, and
 * the presence of m_recorder decides which. Nodes and layers handed to a live one are first
 * recorded by drawNow into a temporary list, then prepared and replayed, so both kinds take the
 * same recording route. Image blurring stands apart and works directly on pixels.
 */
#include "TarvikViews/Internal/Painter.hpp"

#include "TarvikViews/Internal/DisplayList.hpp"
#include "TarvikViews/Internal/FontMatch.hpp"
#include "TarvikViews/Internal/Graph.hpp"

#include <QConicalGradient>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tarvik::views::detail {

// Components outside 0 to 1 are pulled to the nearer end, so a red of 1.2 gives 1.0.
QColor toQColor(const Color& c)
{
    return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                            float(std::clamp(c.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
}

QPainterPath toQPath(const Path& path)
{
    QPainterPath out;
    for (const auto& e : path.elements()) {
        const double* v = e.v;
        switch (e.op) {
        case Path::Op::move: out.moveTo(v[0], v[1]); break;
        case Path::Op::line: out.lineTo(v[0], v[1]); break;
        // Curve elements keep their end point first and the control points after it, while Qt
        // wants the end point last, hence the swapped indices here and for cubic.
        case Path::Op::quad: out.quadTo(v[2], v[3], v[0], v[1]); break;
        case Path::Op::cubic: out.cubicTo(v[2], v[3], v[4], v[5], v[0], v[1]); break;
        case Path::Op::close: out.closeSubpath(); break;
        case Path::Op::arc: {
            // v: cx, cy, r, start, end (radians, clockwise on screen when v[5] != 0)
            double cx = v[0], cy = v[1], r = v[2];
            double start = v[3], end = v[4];
            bool clockwise = v[5] != 0;
            QRectF box(cx - r, cy - r, 2 * r, 2 * r);
            double startDeg = -start * 180 / M_PI; // Qt measures counter-clockwise on screen
            double sweep = (end - start);
            // Whole turns are added until the sign of the sweep fits the direction. From 0 to π/2,
            // clockwise keeps π/2, but counter-clockwise becomes π/2 - 2π = -3π/2. Equal angles
            // stay an empty sweep, not a full circle.
            if (clockwise) {
                while (sweep < 0)
                    sweep += 2 * M_PI;
            } else {
                while (sweep > 0)
                    sweep -= 2 * M_PI;
            }
            // Negated like the start angle, since a positive sweep is counter-clockwise in Qt: the
            // clockwise π/2 becomes -90 degrees, and -3π/2 becomes 270.
            double sweepDeg = -sweep * 180 / M_PI;
            QPointF startPoint(cx + r * std::cos(start), cy + r * std::sin(start));
            // Qt starts the arc where it computes the start itself; a separate point a rounding error
            // away would add a tiny segment whose miter join draws a spike on stroked arcs.
            if (out.elementCount() == 0)
                out.arcMoveTo(box, startDeg);
            else
                out.lineTo(startPoint);
            out.arcTo(box, startDeg, sweepDeg);
            break;
        }
        case Path::Op::ellipse: out.addEllipse(QRectF(v[0], v[1], v[2], v[3])); break;
        case Path::Op::rect: out.addRect(QRectF(v[0], v[1], v[2], v[3])); break;
        case Path::Op::roundedRect: out.addRoundedRect(QRectF(v[0], v[1], v[2], v[3]), v[4], v[4]); break;
        case Path::Op::addPath: break;
        }
    }
    return out;
}

// Builds the pen for a stroke, with the brush supplying its colour or gradient.
QPen toQPen(const StrokeStyle& stroke, const QBrush& brush)
{
    QPen pen(brush, stroke.lineWidth);
    pen.setCapStyle(stroke.lineCap == LineCap::butt    ? Qt::FlatCap
                    : stroke.lineCap == LineCap::round ? Qt::RoundCap
                                                       : Qt::SquareCap);
    pen.setJoinStyle(stroke.lineJoin == LineJoin::miter   ? Qt::MiterJoin
                     : stroke.lineJoin == LineJoin::round ? Qt::RoundJoin
                                                          : Qt::BevelJoin);
    pen.setMiterLimit(stroke.miterLimit / 2); // Qt's limit is in half line widths
    // Qt measures dashes in pen widths, so lengths are divided by the line width: 6 and 3 at width
    // 2 become 3 and 1.5. The width test also keeps the divisions here from dividing by zero.
    if (!stroke.dash.empty() && stroke.lineWidth > 0) {
        QList<qreal> pattern;
        for (double d : stroke.dash)
            pattern.push_back(d / stroke.lineWidth);
        // Qt needs dash and gap in pairs. Doubling 5, 3, 2 gives 5, 3, 2, 5, 3, 2, so dashes and
        // gaps trade places in the second half.
        if (pattern.size() % 2 == 1)
            pattern.append(pattern); // an odd list repeats
        pen.setDashPattern(pattern);
        pen.setDashOffset(stroke.dashPhase / stroke.lineWidth);
    }
    // Qt draws a pen of width 0 as a one-pixel line, so a stroke without width has to be switched
    // off explicitly.
    if (stroke.lineWidth <= 0)
        pen.setStyle(Qt::NoPen);
    return pen;
}

QPainter::CompositionMode toComposition(BlendMode mode)
{
    switch (mode) {
    case BlendMode::normal: return QPainter::CompositionMode_SourceOver;
    case BlendMode::multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::screen: return QPainter::CompositionMode_Screen;
    case BlendMode::overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::darken: return QPainter::CompositionMode_Darken;
    case BlendMode::lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::colorDodge: return QPainter::CompositionMode_ColorDodge;
    case BlendMode::colorBurn: return QPainter::CompositionMode_ColorBurn;
    case BlendMode::softLight: return QPainter::CompositionMode_SoftLight;
    case BlendMode::hardLight: return QPainter::CompositionMode_HardLight;
    case BlendMode::difference: return QPainter::CompositionMode_Difference;
    case BlendMode::exclusion: return QPainter::CompositionMode_Exclusion;
    case BlendMode::clear: return QPainter::CompositionMode_Clear;
    case BlendMode::copy: return QPainter::CompositionMode_Source;
    case BlendMode::sourceIn: return QPainter::CompositionMode_SourceIn;
    case BlendMode::sourceOut: return QPainter::CompositionMode_SourceOut;
    case BlendMode::sourceAtop: return QPainter::CompositionMode_SourceAtop;
    case BlendMode::destinationOver: return QPainter::CompositionMode_DestinationOver;
    case BlendMode::destinationIn: return QPainter::CompositionMode_DestinationIn;
    case BlendMode::destinationOut: return QPainter::CompositionMode_DestinationOut;
    case BlendMode::plusLighter: return QPainter::CompositionMode_Plus;
    }
    // Reached only by a value that is none of the enumerators, which then paints like normal.
    return QPainter::CompositionMode_SourceOver;
}

namespace {

// The initial names stay in use when none of the matching font files can be loaded.
struct FontFamilies {
    QString sans = "Inter";
    QString mono = "DejaVu Sans Mono";
};

// Loads the font files once, on the first call, and keeps the resulting names for the life of the
// process. Qt's font database needs the application object, so that must exist before the first
// font is made.
const FontFamilies& families()
{
    static FontFamilies f = [] {
        FontFamilies out;
        const char* interFiles[] = {"Thin",         "ExtraLight",     "Light",     "Regular", "Medium",
                                    "SemiBold",     "Bold",           "ExtraBold", "Black",   "Italic",
                                    "MediumItalic", "SemiBoldItalic", "BoldItalic"};
        for (const char* w : interFiles) {
            int id = QFontDatabase::addApplicationFont(QString("/usr/share/fonts/opentype/inter/Inter-%1.otf").arg(w));
            // A file that is missing or unreadable gives -1 and is skipped. Each one that loads
            // overwrites the name, so the last successful file in the list decides it.
            if (id >= 0) {
                auto fams = QFontDatabase::applicationFontFamilies(id);
                if (!fams.isEmpty())
                    out.sans = fams.front();
            }
        }
        const char* monoFiles[] = {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf"};
        for (const char* m : monoFiles) {
            int id = QFontDatabase::addApplicationFont(QString("/usr/share/fonts/truetype/dejavu/%1").arg(m));
            if (id >= 0) {
                auto fams = QFontDatabase::applicationFontFamilies(id);
                if (!fams.isEmpty())
                    out.mono = fams.front();
            }
        }
        return out;
    }();
    return f;
}

int qtWeight(Font::Weight w)
{
    switch (w) {
    case Font::Weight::ultraLight: return QFont::ExtraLight;
    case Font::Weight::thin: return QFont::Thin;
    case Font::Weight::light: return QFont::Light;
    case Font::Weight::regular: return QFont::Normal;
    case Font::Weight::medium: return QFont::Medium;
    case Font::Weight::semibold: return QFont::DemiBold;
    case Font::Weight::bold: return QFont::Bold;
    case Font::Weight::heavy: return QFont::ExtraBold;
    case Font::Weight::black: return QFont::Black;
    }
    return QFont::Normal;
}

} // namespace

// Builds the Qt font for a description, scaling its size and choosing a family that can fall back
// to the sans one.
QFont toQFont(const Font& font)
{
    const FontFamilies& f = families();
    QFont q;
    // A named family that installedFamily can't match is still passed to Qt under its own name,
    // with the sans family next in line for whatever it lacks.
    if (font.family) {
        q.setFamilies({installedFamily(font.family, font.design).value_or(QString::fromUtf8(font.family)), f.sans});
    } else {
        q.setFamily(font.design == Font::Design::monospaced ? f.mono : f.sans);
    }
    q.setPixelSize(1); // replaced below; pixel sizes must be integers, point sizes need not be
    // At 96 pixels per inch a size of 16 becomes 12 points, and 13.5 becomes 10.125, so fractional
    // sizes survive.
    q.setPointSizeF(font.size * 72.0 / 96.0);
    q.setWeight(QFont::Weight(qtWeight(font.weight)));
    q.setItalic(font.italic);
    // Without hinting, glyph outlines aren't snapped to the pixel grid, so text keeps its
    // proportions when scaled.
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::PreferAntialias);
    return q;
}

// Replaces the foreground placeholder by a concrete style. An environment value that is itself the
// placeholder is passed over, as it would lead back to the same question; the colour scheme then
// picks white or black.
ShapeStyle resolveStyle(const ShapeStyle& style, const EnvironmentValues& env)
{
    if (style.kind() != ShapeStyle::Kind::foreground)
        return style;
    if (auto fg = env.get<ForegroundStyleKey>(); fg && fg->kind() != ShapeStyle::Kind::foreground)
        return *fg;
    return env.get<ColorSchemeKey>() == ColorScheme::dark ? Color::white : Color::black;
}

namespace {

// Qt's conical gradient turns counter-clockwise from its angle over a whole turn; an angular
// gradient turns clockwise over its own span, so locations run backwards from the start angle and
// the part of the turn outside the span keeps the last colour.
QBrush angularBrush(const AngularGradient& g, const Rect& b)
{
    // With a start of 90 and an end of 270 degrees the span is 180, so location 0 lands at 1,
    // location 0.5 at 0.75 and location 1 at 0.5. An end before the start clamps the span to 0,
    // which leaves the last colour everywhere.
    double start = g.startAngle.degreesValue();
    double span = std::clamp(g.endAngle.degreesValue() - start, 0.0, 360.0);
    QConicalGradient q(QPointF(b.x + g.center.x * b.width, b.y + g.center.y * b.height), -start);
    if (!g.gradient.stops.empty() && span < 360)
        q.setColorAt(0, toQColor(g.gradient.stops.back().color));
    for (const auto& stop : g.gradient.stops)
        q.setColorAt(1 - std::clamp(stop.location, 0.0, 1.0) * span / 360, toQColor(stop.color));
    return QBrush(q);
}

} // namespace

// Gradient points are fractions of the rectangle b: x 0.5 with b.x 10 and width 200 lies at 110.
// The same style therefore gives different brushes for different rectangles.
QBrush toBrush(const ShapeStyle& style, const EnvironmentValues& env, const Rect& b)
{
    ShapeStyle s = resolveStyle(style, env);
    if (s.kind() == ShapeStyle::Kind::gradient) {
        const LinearGradient& g = s.gradient();
        QLinearGradient q(QPointF(b.x + g.startPoint.x * b.width, b.y + g.startPoint.y * b.height),
                          QPointF(b.x + g.endPoint.x * b.width, b.y + g.endPoint.y * b.height));
        for (const auto& stop : g.gradient.stops)
            q.setColorAt(std::clamp(stop.location, 0.0, 1.0), toQColor(stop.color));
        return QBrush(q);
    }
    if (s.kind() == ShapeStyle::Kind::radialGradient) {
        const RadialGradient& g = s.radialGradient();
        QPointF center(b.x + g.center.x * b.width, b.y + g.center.y * b.height);
        // The start radius serves as Qt's focal radius around the same centre, so location 0 lies
        // on that circle and 1 on the outer one. With radii 20 and 100, location 0.25 falls at 40.
        QRadialGradient q(center, g.endRadius, center, g.startRadius);
        for (const auto& stop : g.gradient.stops)
            q.setColorAt(std::clamp(stop.location, 0.0, 1.0), toQColor(stop.color));
        return QBrush(q);
    }
    if (s.kind() == ShapeStyle::Kind::angularGradient)
        return angularBrush(s.angularGradient(), b);
    return QBrush(toQColor(s.color()));
}

// The live form only borrows the QPainter, which has to outlive this object.
Painter::Painter(QPainter& painter, double scale) : m_painter(&painter), m_scale(scale)
{}

// The recording form owns its Recorder and draws through the painter inside it. Members are
// initialised in the order of their declaration, so m_recorder must stay declared before
// m_painter.
Painter::Painter(DisplayList& list, double scale, const QTransform& initial)
    : m_recorder(std::make_unique<Recorder>(list, initial)), m_painter(&m_recorder->painter()), m_scale(scale)
{}

Painter::~Painter() = default;

// Gives the rectangle to show right now. The "x" channel stands for all four: without it the
// placed frame is returned as it is.
Rect Painter::presented(Node& node)
{
    if (!node.channels.count("x"))
        return node.frame;
    const Rect& f = node.frame;
    return {node.animated("x", f.x), node.animated("y", f.y), node.animated("w", f.width),
            node.animated("h", f.height)};
}

void Painter::drawNow(const std::function<void(Painter&)>& draw)
{
    // The inner block destroys the recording Painter, and its Recorder with it, before the list is
    // prepared and replayed.
    DisplayList list;
    {
        Painter recording(list, m_scale);
        draw(recording);
    }
    prepare(list, ScenePlacement::scene(), m_scale, nullptr);
    QPaintDevice* device = m_painter->device();
    // Saving around the replay keeps its changes to transform, clip or pen from reaching the
    // caller's later drawing.
    m_painter->save();
    replay(list, ReplayTarget{*m_painter, m_scale, QRect(0, 0, device->width(), device->height()), std::nullopt},
           ReplayEntry::of(*m_painter));
    m_painter->restore();
}

void Painter::drawGlyphRun(QPointF position, const QGlyphRun& run)
{
    if (m_recorder)
        m_recorder->addGlyphRun(GlyphRunItem{position, run});
    else
        m_painter->drawGlyphRun(position, run);
}

// An unplaced node is skipped along with whatever it would draw. On a live painter the lambda
// calls this method again on a recording Painter, which takes the first branch, so the detour
// happens just once.
void Painter::drawNode(Node& node)
{
    if (!node.placed)
        return;
    if (m_recorder)
        m_recorder->addNode(node);
    else
        drawNow([&](Painter& p) { p.drawNode(node); });
}

// Ghosts belonging to this node are drawn after its children and so lie on top of them. On a live
// painter each child is recorded and replayed separately.
void Painter::drawChildren(Node& node)
{
    for (Node* c : drawingOrder(node))
        drawNode(*c);
    for (auto& ghost : node.graph.ghosts()) {
        if (ghost.parent == &node && ghost.node)
            drawNode(*ghost.node);
    }
}

void Painter::layer(const LayerEffects& effects, const std::function<void(Painter&)>& content)
{
    if (!m_recorder)
        return drawNow([&](Painter& p) { p.layer(effects, content); });
    auto layer = std::make_shared<Layer>();
    // The mask callback is dropped from the stored effects because its drawing is recorded below
    // into a list of its own.
    layer->effects = effects;
    layer->effects.mask = nullptr;
    // Content and mask both start from the current transform, so they line up with each other and
    // with the drawing around the layer.
    QTransform at = m_painter->worldTransform();
    {
        Painter inner(layer->content, m_scale, at);
        content(inner);
    }
    if (effects.mask) {
        Painter mask(layer->mask.emplace(), m_scale, at);
        (*effects.mask)(mask);
    }
    m_recorder->addLayer(std::move(layer));
}

// Blurs the image in place. A radius up to 0.3 leaves it untouched, pixel format included.
void blurImage(QImage& image, double radius)
{
    if (radius <= 0.3)
        return;
    // Premultiplied colour keeps transparent pixels from tinting their neighbours, and gives the
    // four bytes per pixel that the index arithmetic below relies on.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int w = image.width(), h = image.height();
    // Three box blurs approximate a Gaussian of standard deviation radius/2.
    double sigma = radius / 2;
    // Three boxes of width n have a joint variance of 3(n² - 1)/12, solved here for n. Radius 10
    // gives sigma 5 and √101, rounded to 10; r is then 5 and the window 2r + 1 = 11, as it must be
    // odd to have a centre.
    int box = std::max(1, int(std::round(std::sqrt(12 * sigma * sigma / 3 + 1))));
    int r = box / 2;
    std::vector<int> acc(4);
    // Sized for the longer side, so the one buffer holds either a row or a column.
    std::vector<uchar> line(std::max(w, h) * 4);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar* row = image.scanLine(y);
            // The row is overwritten from left to right while the sum still needs old values, so
            // they are read from this copy.
            std::copy(row, row + w * 4, line.begin());
            int sum[4] = {0, 0, 0, 0};
            // Samples outside the image add zero, yet the divisor stays n, so edges fade towards
            // transparent.
            for (int i = -r; i <= r; ++i) {
                int x = std::clamp(i, 0, w - 1);
                for (int c = 0; c < 4; ++c)
                    sum[c] += (i >= 0 && i < w) ? line[x * 4 + c] : 0;
            }
            int n = 2 * r + 1;
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 4; ++c)
                    row[x * 4 + c] = uchar(sum[c] / n);
                // The window slides by dropping one pixel and adding one, so the cost per pixel
                // doesn't grow with the radius. For 90, 30, 60 and r = 1 the sums are 120, 180 and
                // 90, giving 40, 60 and 30.
                int out = x - r, in = x + r + 1;
                for (int c = 0; c < 4; ++c) {
                    if (out >= 0)
                        sum[c] -= line[out * 4 + c];
                    if (in < w)
                        sum[c] += line[in * 4 + c];
                }
            }
        }
        // The same pass down the columns, on rows already blurred: a horizontal box followed by a
        // vertical one equals a square box.
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                std::copy(image.scanLine(y) + x * 4, image.scanLine(y) + x * 4 + 4, line.begin() + y * 4);
            int sum[4] = {0, 0, 0, 0};
            for (int i = -r; i <= r; ++i) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += (i >= 0 && i < h) ? line[i * 4 + c] : 0;
            }
            int n = 2 * r + 1;
            for (int y = 0; y < h; ++y) {
                uchar* px = image.scanLine(y) + x * 4;
                for (int c = 0; c < 4; ++c)
                    px[c] = uchar(sum[c] / n);
                int out = y - r, in = y + r + 1;
                for (int c = 0; c < 4; ++c) {
                    if (out >= 0)
                        sum[c] -= line[out * 4 + c];
                    if (in < h)
                        sum[c] += line[in * 4 + c];
                }
            }
        }
    }
}

} // namespace tarvik::views::detail
