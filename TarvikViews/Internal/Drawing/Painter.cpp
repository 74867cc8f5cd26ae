/*
 * Turns the library's fonts, colours, paths and styles into their Qt forms and draws nodes with
 * them, either into a display list through a recorder or onto a live QPainter. Nodes and layers
 * meant for a live QPainter are first recorded into a temporary list, which is then prepared and
 * replayed, so both routes share the recording code. A layer records its content and its mask as
 * lists of their own. Blurs are made by three box passes, and finished shadows are kept per thread
 * so that an unchanged shape is not blurred again.
 */
#include "TarvikViews/Internal/Drawing/Painter.hpp"

#include "TarvikViews/Internal/Drawing/DisplayList.hpp"
#include "TarvikViews/Internal/Drawing/FontMatch.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"

#include <QColor>
#include <QConicalGradient>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string_view>
#include <vector>

namespace tarvik::views::detail {

// Components outside 0 to 1 are clamped first, so a red of 1.2 draws as full red.
QColor toQColor(const Color& color)
{
    return QColor::fromRgbF(float(std::clamp(color.r, 0.0, 1.0)), float(std::clamp(color.g, 0.0, 1.0)),
                            float(std::clamp(color.b, 0.0, 1.0)), float(std::clamp(color.a, 0.0, 1.0)));
}

QPainterPath toQPath(const Path& path)
{
    QPainterPath out;
    for (const auto& element : path.elements()) {
        const double* values = element.v;
        switch (element.op) {
        case Path::Op::move: out.moveTo(values[0], values[1]); break;
        case Path::Op::line: out.lineTo(values[0], values[1]); break;
        // Curve elements store their end point first and the control points after it, while Qt
        // takes the control points first; the same holds for the cubic below.
        case Path::Op::quad: out.quadTo(values[2], values[3], values[0], values[1]); break;
        case Path::Op::cubic: out.cubicTo(values[2], values[3], values[4], values[5], values[0], values[1]); break;
        case Path::Op::close: out.closeSubpath(); break;
        case Path::Op::arc: {
            // values: cx, cy, radius, start, end (radians, clockwise on screen when values[5] != 0)
            double cx = values[0], cy = values[1], radius = values[2];
            double start = values[3], end = values[4];
            bool clockwise = values[5] != 0;
            QRectF box(cx - radius, cy - radius, 2 * radius, 2 * radius);
            // Angles here grow clockwise on screen, because y points down, so both the start and
            // the sweep change sign for Qt. A clockwise arc from 0 to pi/2 becomes start 0 and
            // sweep -90 degrees, running from the right of the circle to its bottom.
            double startDeg = -start * 180 / M_PI; // Qt measures counter-clockwise on screen
            double sweep = (end - start);
            if (clockwise) {
                // Whole turns are added until the sweep has the sign of the asked direction.
                // Clockwise from 3*pi/2 to 0 gives -3*pi/2, then pi/2, a quarter turn. A sweep
                // that already has the right sign is left alone, and equal angles give an empty
                // arc.
                while (sweep < 0)
                    sweep += 2 * M_PI;
            } else {
                while (sweep > 0)
                    sweep -= 2 * M_PI;
            }
            double sweepDeg = -sweep * 180 / M_PI;
            QPointF startPoint(cx + radius * std::cos(start), cy + radius * std::sin(start));
            // Qt starts the arc where it computes the start itself; a separate point a rounding error
            // away would add a tiny segment whose miter join draws a spike on stroked arcs.
            if (out.elementCount() == 0)
                out.arcMoveTo(box, startDeg);
            else
                out.lineTo(startPoint);
            out.arcTo(box, startDeg, sweepDeg);
            break;
        }
        case Path::Op::ellipse: out.addEllipse(QRectF(values[0], values[1], values[2], values[3])); break;
        case Path::Op::rect: out.addRect(QRectF(values[0], values[1], values[2], values[3])); break;
        case Path::Op::roundedRect:
            out.addRoundedRect(QRectF(values[0], values[1], values[2], values[3]), values[4], values[4]);
            break;
        case Path::Op::addPath: break;
        }
    }
    return out;
}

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
    if (!stroke.dash.empty() && stroke.lineWidth > 0) {
        QList<qreal> pattern;
        for (double length : stroke.dash)
            pattern.push_back(length / stroke.lineWidth);
        if (pattern.size() % 2 == 1)
            pattern.append(pattern); // an odd list repeats
        pen.setDashPattern(pattern);
        pen.setDashOffset(stroke.dashPhase / stroke.lineWidth);
    }
    // Qt draws a pen of width 0 as a line one pixel wide, so a stroke without width has to be
    // switched off explicitly.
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
    return QPainter::CompositionMode_SourceOver;
}

namespace {

// Registers the font files of one face; the family they declare, or `fallback` when none loads.
QString registerFaces(const QString& folder, const std::vector<QString>& files, const QString& fallback)
{
    // A file that fails to load is passed over. If the loaded files declare different families,
    // the last one decides the name.
    QString family = fallback;
    for (const QString& file : files) {
        int id = QFontDatabase::addApplicationFont(folder + file);
        if (id >= 0) {
            auto fams = QFontDatabase::applicationFontFamilies(id);
            if (!fams.isEmpty())
                family = fams.front();
        }
    }
    return family;
}

// Each design's family, its faces registered the first time a font of that design is made: every
// face read costs the first frame a few milliseconds, and most windows draw only the sans one.
const QString& sansFamily()
{
    // A local static is initialised once, even when several threads arrive together, so the files
    // are registered a single time and later calls just return the name.
    static const QString family = [] {
        std::vector<QString> files;
        for (const char* weight : {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold",
                                   "Black", "Italic", "MediumItalic", "SemiBoldItalic", "BoldItalic"})
            files.push_back(QString("Inter-%1.otf").arg(weight));
        return registerFaces("/usr/share/fonts/opentype/inter/", files, "Inter");
    }();
    return family;
}

constexpr const char* dejavuFolder = "/usr/share/fonts/truetype/dejavu/";

const QString& monoFamily()
{
    static const QString family = registerFaces(
        dejavuFolder, {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf"},
        "DejaVu Sans Mono");
    return family;
}

// Rounded and serif designs draw with faces of their own, so a document's typeface shows.
const QString& roundedFamily()
{
    static const QString family = registerFaces(
        "/usr/share/fonts/truetype/quicksand/",
        {"Quicksand-Light.ttf", "Quicksand-Regular.ttf", "Quicksand-Medium.ttf", "Quicksand-Bold.ttf"}, "Quicksand");
    return family;
}

const QString& serifFamily()
{
    static const QString family = registerFaces(
        dejavuFolder,
        {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"},
        "DejaVu Serif");
    return family;
}

int qtWeight(Font::Weight weight)
{
    switch (weight) {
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

// A named family is followed by the sans one, which supplies the glyphs the first lacks. When no
// installed family stands in for the name, the name itself is still passed on and Qt falls through
// to the sans family.
QFont toQFont(const Font& font)
{
    QFont qtFont;
    if (font.family) {
        qtFont.setFamilies(
            {installedFamily(font.family, font.design).value_or(QString::fromUtf8(font.family)), sansFamily()});
    } else {
        switch (font.design) {
        case Font::Design::monospaced: qtFont.setFamily(monoFamily()); break;
        case Font::Design::rounded: qtFont.setFamilies({roundedFamily(), sansFamily()}); break;
        case Font::Design::serif: qtFont.setFamilies({serifFamily(), sansFamily()}); break;
        case Font::Design::defaultDesign: qtFont.setFamily(sansFamily()); break;
        }
    }
    qtFont.setPixelSize(1); // replaced below; pixel sizes must be integers, point sizes need not be
    // Sizes count 96 units to the inch and points 72, so 16 becomes 12 points and 13 becomes 9.75,
    // a fraction that a pixel size could not hold.
    qtFont.setPointSizeF(font.size * 72.0 / 96.0);
    qtFont.setWeight(QFont::Weight(qtWeight(font.weight)));
    qtFont.setItalic(font.italic);
    qtFont.setHintingPreference(QFont::PreferNoHinting);
    qtFont.setStyleStrategy(QFont::PreferAntialias);
    return qtFont;
}

// Replaces the foreground style, which merely refers to the environment, with the style found
// there. An environment value that is itself the foreground style would resolve to nothing
// drawable, so it is treated as absent and the colour scheme picks white or black.
ShapeStyle resolveStyle(const ShapeStyle& style, const EnvironmentValues& env)
{
    if (style.kind() != ShapeStyle::Kind::foreground)
        return style;
    if (auto foreground = env.get<ForegroundStyleKey>();
        foreground && foreground->kind() != ShapeStyle::Kind::foreground)
        return *foreground;
    return env.get<ColorSchemeKey>() == ColorScheme::dark ? Color::white : Color::black;
}

namespace {

// Qt's conical gradient turns counter-clockwise from its angle over a whole turn; an angular
// gradient turns clockwise over its own span, so locations run backwards from the start angle and
// the part of the turn outside the span keeps the last colour.
QBrush angularBrush(const AngularGradient& angular, const Rect& bounds)
{
    double start = angular.startAngle.degreesValue();
    // An end angle before the start gives a span of 0, and anything beyond a full turn counts as
    // one turn.
    double span = std::clamp(angular.endAngle.degreesValue() - start, 0.0, 360.0);
    QConicalGradient conical(
        QPointF(bounds.x + angular.center.x * bounds.width, bounds.y + angular.center.y * bounds.height), -start);
    // Position 0 gets the last colour so that the uncovered part of the turn stays flat. With a
    // span of 90 degrees, locations 0, 0.5 and 1 land at 1, 0.875 and 0.75, and between 0 and 0.75
    // both ends have the last colour. A full turn needs no such filler, since location 1 lands on
    // 0 itself.
    if (!angular.gradient.stops.empty() && span < 360)
        conical.setColorAt(0, toQColor(angular.gradient.stops.back().color));
    for (const auto& stop : angular.gradient.stops)
        conical.setColorAt(1 - std::clamp(stop.location, 0.0, 1.0) * span / 360, toQColor(stop.color));
    return QBrush(conical);
}

} // namespace

// Gradient points are fractions of `bounds`: a start x of 0.5 in bounds that begin at 10 and are
// 200 wide lies at 110. The style is resolved before its kind is looked at, so a foreground that
// is a gradient is drawn as one.
QBrush toBrush(const ShapeStyle& style, const EnvironmentValues& env, const Rect& bounds)
{
    ShapeStyle resolved = resolveStyle(style, env);
    if (resolved.kind() == ShapeStyle::Kind::gradient) {
        const LinearGradient& gradient = resolved.gradient();
        QLinearGradient qtGradient(
            QPointF(bounds.x + gradient.startPoint.x * bounds.width, bounds.y + gradient.startPoint.y * bounds.height),
            QPointF(bounds.x + gradient.endPoint.x * bounds.width, bounds.y + gradient.endPoint.y * bounds.height));
        for (const auto& stop : gradient.gradient.stops)
            qtGradient.setColorAt(std::clamp(stop.location, 0.0, 1.0), toQColor(stop.color));
        return QBrush(qtGradient);
    }
    if (resolved.kind() == ShapeStyle::Kind::radialGradient) {
        const RadialGradient& gradient = resolved.radialGradient();
        QPointF center(bounds.x + gradient.center.x * bounds.width, bounds.y + gradient.center.y * bounds.height);
        // The inner circle is passed as Qt's focal circle with the same centre, so location 0 lies
        // at the start radius and location 1 at the end radius.
        QRadialGradient qtGradient(center, gradient.endRadius, center, gradient.startRadius);
        for (const auto& stop : gradient.gradient.stops)
            qtGradient.setColorAt(std::clamp(stop.location, 0.0, 1.0), toQColor(stop.color));
        return QBrush(qtGradient);
    }
    if (resolved.kind() == ShapeStyle::Kind::angularGradient)
        return angularBrush(resolved.angularGradient(), bounds);
    return QBrush(toQColor(resolved.color()));
}

// The QPainter is borrowed, not owned, so it has to outlive this object.
Painter::Painter(QPainter& painter, double scale) : m_painter(&painter), m_scale(scale)
{}

// Draws through the recorder's own QPainter. Members are initialised in the order of their
// declaration, so `m_recorder` has to be declared before `m_painter`, which is read from it.
Painter::Painter(DisplayList& list, double scale, const QTransform& initial)
    : m_recorder(std::make_unique<Recorder>(list, initial)), m_painter(&m_recorder->painter()), m_scale(scale)
{}

// Defined here because destroying the unique_ptr needs the complete Recorder type.
Painter::~Painter() = default;

// The rectangle to draw a node in at this moment. The "x" channel stands for all four: without it
// the frame is used as it is, and with it each side comes from its animated value.
Rect Painter::presented(Node& node)
{
    if (!node.channels.count("x"))
        return node.frame;
    const Rect& frame = node.frame;
    return {node.animated("x", frame.x), node.animated("y", frame.y), node.animated("w", frame.width),
            node.animated("h", frame.height)};
}

void Painter::drawNow(const std::function<void(Painter&)>& draw)
{
    // The inner block ends the recording painter, and its recorder with it, before the list is
    // prepared and replayed.
    DisplayList list;
    {
        Painter recording(list, m_scale);
        draw(recording);
    }
    prepare(list, ScenePlacement::scene(), m_scale, nullptr);
    QPaintDevice* device = m_painter->device();
    // Whatever the replay changes in the transform, clip or pen is undone by the restore, so the
    // caller goes on with the painter as it was.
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

// A node that has not been placed is skipped, whichever way it would be drawn. Without a recorder
// the method calls itself on a recording painter, which takes the first branch, so it recurses one
// level at most.
void Painter::drawNode(Node& node)
{
    if (!node.placed)
        return;
    if (m_recorder)
        m_recorder->addNode(node);
    else
        drawNow([&](Painter& recording) { recording.drawNode(node); });
}

void Painter::drawChildren(Node& node)
{
    for (Node* child : drawingOrder(node))
        drawNode(*child);
    // Ghosts are nodes the graph holds apart from the children. Those belonging to this node are
    // drawn last and so lie over the children.
    for (auto& ghost : node.graph.ghosts()) {
        if (ghost.parent == &node && ghost.node)
            drawNode(*ghost.node);
    }
}

// What a primitive draws unless it draws something of its own: its children.
void Primitive::draw(Node& node, Painter& painter) const
{
    painter.drawChildren(node);
}

// Records `content` and the optional mask right away, during this call, so whatever the two
// callbacks refer to need not live longer than it.
void Painter::layer(const LayerEffects& effects, const std::function<void(Painter&)>& content)
{
    if (!m_recorder)
        return drawNow([&](Painter& recording) { recording.layer(effects, content); });
    auto layer = std::make_shared<Layer>();
    layer->effects = effects;
    // The mask callback is dropped from the stored effects because its drawing is recorded below;
    // the layer keeps the recorded list instead of the callback.
    layer->effects.mask = nullptr;
    // Both nested painters start from the transform in force here, so content and mask share the
    // coordinates of the surrounding drawing.
    QTransform at = m_painter->worldTransform();
    {
        Painter inner(layer->content, m_scale, at);
        content(inner);
    }
    if (effects.mask) {
        Painter mask(layer->mask.emplace(), m_scale, at);
        (*effects.mask)(mask);
    }
    // The layer joins the list once its content and mask are complete.
    m_recorder->addLayer(std::move(layer));
}

namespace {

// How far each of the three box blurs that approximate a Gaussian of standard deviation radius/2
// reaches on either side of a pixel.
int boxReach(double radius)
{
    // Three boxes of width w have a joint variance of 3 * (w * w - 1) / 12; setting that equal to
    // sigma squared gives the width below. A radius of 10 has sigma 5, a width of 10.05 rounded to
    // 10 and a reach of 5, so the window is 11 pixels. Radii under about 1.1 give reach 0, which
    // changes nothing.
    const double sigma = radius / 2;
    const int box = std::max(1, int(std::round(std::sqrt(12 * sigma * sigma / 3 + 1))));
    return box / 2;
}

// The average of a window as a multiplication rather than a division: with 48 bits below the point
// the quotient is exactly the division's for every sum of up to 255 per pixel in windows of up to a
// million pixels.
struct WindowAverage {
    // The added 1 makes up for the bits the division cuts off. In a window of 3 the bare quotient
    // times a sum of 3 is one short of 2^48 and would shift down to 0 instead of 1.
    explicit WindowAverage(int reach) : reciprocal((std::uint64_t(1) << 48) / std::uint64_t(2 * reach + 1) + 1) {}
    uchar operator()(int sum) const { return uchar((std::uint64_t(sum) * reciprocal) >> 48); }
    std::uint64_t reciprocal;
};

// The three box passes of `blurImage` over one plane of `width` by `height` bytes. The passes down
// the plane keep a sum per column and go row by row, so memory is read in order.
void blurPlane(std::vector<uchar>& plane, int width, int height, int reach)
{
    const WindowAverage average(reach);
    std::vector<uchar> line(static_cast<std::size_t>(width));
    std::vector<uchar> before(plane.size());
    std::vector<int> sums(static_cast<std::size_t>(width));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            uchar* row = plane.data() + std::size_t(y) * width;
            // The row is overwritten as the window slides, yet the pixels leaving the window must
            // be subtracted with their old values, so these are kept in `line`.
            std::copy(row, row + width, line.begin());
            int sum = 0;
            // The window of the first pixel holds itself and the `reach` pixels after it. Places
            // outside the plane count as 0 while the divisor stays the full window, so edges fade:
            // with reach 1, the row 90, 0, 0 becomes 30, 30, 0.
            for (int i = 0; i <= reach && i < width; ++i)
                sum += line[i];
            for (int x = 0; x < width; ++x) {
                row[x] = average(sum);
                // Prepares the sum for pixel x + 1: its window drops x - reach and gains x + reach
                // + 1.
                if (x - reach >= 0)
                    sum -= line[x - reach];
                if (x + reach + 1 < width)
                    sum += line[x + reach + 1];
            }
        }
        // The vertical pass needs the rows as the horizontal pass left them, since a row is
        // subtracted from the sums after it has been overwritten in `plane`.
        before = plane;
        std::fill(sums.begin(), sums.end(), 0);
        const auto addRow = [&](int y, int sign) {
            const uchar* row = before.data() + std::size_t(y) * width;
            for (int x = 0; x < width; ++x)
                sums[x] += sign * row[x];
        };
        for (int i = 0; i <= reach && i < height; ++i)
            addRow(i, 1);
        for (int y = 0; y < height; ++y) {
            uchar* row = plane.data() + std::size_t(y) * width;
            for (int x = 0; x < width; ++x)
                row[x] = average(sums[x]);
            if (y - reach >= 0)
                addRow(y - reach, -1);
            if (y + reach + 1 < height)
                addRow(y + reach + 1, 1);
        }
    }
}

} // namespace

namespace {

// Shadows cast lately, each with the coverage that cast it: a card whose content changes on its
// opaque face (a toggle, a text) casts the same shadow, and cards of one shape cast one shadow,
// which then is not blurred again. Bounded by count and bytes, the least recently cast going first.
class CastShadows {
public:
    // The whole coverage is compared last, after the cheap fields, because two shapes can share a
    // hash. Equal width and equal coverage size also mean equal height, so height needs no field.
    // The pointer returned holds until the next call to `keep`.
    const QImage* find(const std::vector<uchar>& coverage, std::size_t hash, int width, QRgb tint, double radius)
    {
        for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
            if (kept->hash == hash && kept->width == width && kept->tint == tint && kept->radius == radius &&
                kept->coverage == coverage) {
                // Splicing moves the entry to the front without copying its pixels, which keeps
                // the list ordered from the latest cast to the oldest.
                m_kept.splice(m_kept.begin(), m_kept, kept);
                return &m_kept.front().shadow;
            }
        }
        return nullptr;
    }
    // Does not look for an equal entry, so the caller has to try `find` first or the same shadow
    // is stored twice.
    void keep(std::vector<uchar> coverage, std::size_t hash, int width, QRgb tint, double radius, QImage shadow)
    {
        // The size is taken before the two are moved from, after which they would no longer report
        // it.
        m_bytes += bytes(coverage, shadow);
        m_kept.push_front({std::move(coverage), hash, width, tint, radius, std::move(shadow)});
        // The newest entry stays even if it alone exceeds the limit. A shadow of 1000 by 1000
        // counts 5,000,000 bytes with its coverage, so six fit in the 33,554,432 allowed and a
        // seventh pushes out the oldest.
        while (m_kept.size() > 1 && (m_kept.size() > maximumCount || m_bytes > maximumBytes)) {
            m_bytes -= bytes(m_kept.back().coverage, m_kept.back().shadow);
            m_kept.pop_back();
        }
    }

private:
    struct Cast {
        std::vector<uchar> coverage;
        std::size_t hash;
        int width;
        QRgb tint;
        double radius;
        QImage shadow;
    };
    static qsizetype bytes(const std::vector<uchar>& coverage, const QImage& shadow)
    {
        return qsizetype(coverage.size()) + shadow.sizeInBytes();
    }
    static constexpr std::size_t maximumCount = 32;
    static constexpr qsizetype maximumBytes = 32 << 20;
    std::list<Cast> m_kept;
    // The sum of `bytes` over all entries in `m_kept`; adding and removing an entry must both
    // update it.
    qsizetype m_bytes = 0;
};

} // namespace

// A shadow is one colour, so each of its pixels is that colour times the blurred coverage: one
// plane blurred instead of four.
QImage shadowImage(const QImage& layer, const QColor& colour, double radius)
{
    // The result is as large as `layer`, and coverage that spreads past the edge is lost, so the
    // layer needs a margin for the shadow to fade out in. Three passes reach up to three times
    // `boxReach`, which is 15 pixels for a radius of 10.
    const QImage source = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width(), height = source.height();
    std::vector<uchar> coverage(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            coverage[std::size_t(y) * width + x] = uchar(qAlpha(row[x]));
    }
    // With the tint premultiplied, scaling all four channels by the coverage gives pixels that are
    // premultiplied as well, as the shadow's format requires.
    const QRgb tint = qPremultiply(colour.rgba());
    // One store for each thread, so no lock is needed.
    static thread_local CastShadows cast;
    const std::size_t hash = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(coverage.data()), coverage.size()));
    if (const QImage* kept = cast.find(coverage, hash, width, tint, radius))
        return *kept;
    // The blur works on a copy because the unblurred coverage becomes the key of the kept shadow.
    std::vector<uchar> blurred = coverage;
    if (radius > 0.3)
        blurPlane(blurred, width, height, boxReach(radius));
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int cover = blurred[std::size_t(y) * width + x];
            // Adding 127 rounds to the nearest value instead of down: 200 at a coverage of 127 is
            // 99.6 and gives 100. Full coverage returns the channel unchanged.
            const auto scaled = [cover](int channel) { return (channel * cover + 127) / 255; };
            row[x] = qRgba(scaled(qRed(tint)), scaled(qGreen(tint)), scaled(qBlue(tint)), scaled(qAlpha(tint)));
        }
    }
    cast.keep(std::move(coverage), hash, width, tint, radius, shadow);
    return shadow;
}

void blurImage(QImage& image, double radius)
{
    if (radius <= 0.3)
        return;
    // Averaging premultiplied colours weights each pixel by its alpha, so the hidden colour of
    // transparent pixels does not bleed into the result.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int width = image.width(), height = image.height();
    const int reach = boxReach(radius);
    // One buffer serves both rows and columns, so it is sized for the longer of the two at four
    // bytes a pixel.
    std::vector<uchar> line(std::max(width, height) * 4);
    // The pixels are reached through one pointer: asking the image for each line would check its
    // sharing at every pixel of the vertical passes.
    uchar* const pixels = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const WindowAverage average(reach);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            uchar* row = pixels + y * stride;
            std::copy(row, row + width * 4, line.begin());
            int sum[4] = {0, 0, 0, 0};
            for (int i = 0; i <= reach && i < width; ++i) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += line[i * 4 + c];
            }
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 4; ++c)
                    row[x * 4 + c] = average(sum[c]);
                int out = x - reach, in = x + reach + 1;
                for (int c = 0; c < 4; ++c) {
                    if (out >= 0)
                        sum[c] -= line[out * 4 + c];
                    if (in < width)
                        sum[c] += line[in * 4 + c];
                }
            }
        }
        for (int x = 0; x < width; ++x) {
            uchar* column = pixels + x * 4;
            // The column is gathered into `line` before it is overwritten, for the same reason as
            // the rows, and the window then slides over neighbouring bytes.
            for (int y = 0; y < height; ++y)
                std::copy(column + y * stride, column + y * stride + 4, line.begin() + y * 4);
            int sum[4] = {0, 0, 0, 0};
            for (int i = 0; i <= reach && i < height; ++i) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += line[i * 4 + c];
            }
            for (int y = 0; y < height; ++y) {
                uchar* pixel = column + y * stride;
                for (int c = 0; c < 4; ++c)
                    pixel[c] = average(sum[c]);
                // `out` leaves and `in` enters as the window moves down one pixel; either may lie
                // outside the image, where it adds nothing.
                int out = y - reach, in = y + reach + 1;
                for (int c = 0; c < 4; ++c) {
                    if (out >= 0)
                        sum[c] -= line[out * 4 + c];
                    if (in < height)
                        sum[c] += line[in * 4 + c];
                }
            }
        }
    }
}

} // namespace tarvik::views::detail
