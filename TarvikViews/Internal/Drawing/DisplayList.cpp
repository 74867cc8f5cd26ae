#include "TarvikViews/Internal/Drawing/DisplayList.hpp"

#include "TarvikViews/Internal/Graph/Graph.hpp"

#include <QPaintDevice>
#include <QRegion>
#include <QTextItem>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <list>
#include <map>
#include <tuple>

namespace tarvik::views::detail {

namespace {

// Far larger than any scene; stands for "not clipped" in scene bounds.
const QRectF unbounded(-1e9, -1e9, 2e9, 2e9);

// How far the pen's ink reaches beyond the outline it strokes (joins, caps, antialiasing).
double penReach(const QPen& pen)
{
    if (pen.style() == Qt::NoPen)
        return 0;
    double width = std::max(pen.widthF(), 1.0);
    double join = pen.joinStyle() == Qt::MiterJoin ? std::max(pen.miterLimit(), 1.0) : 1.0;
    return width * join + 1;
}

bool sameState(const PaintState& first, const PaintState& second)
{
    bool sameClip = first.clip == second.clip || (first.clip && second.clip && *first.clip == *second.clip);
    return sameClip && first.transform == second.transform && first.pen == second.pen && first.brush == second.brush &&
           first.brushOrigin == second.brushOrigin && first.opacity == second.opacity &&
           first.composition == second.composition && first.hints == second.hints;
}

bool sameList(const DisplayList& first, const DisplayList& second);

bool sameOp(const PathItem& first, const PathItem& second)
{
    return first.path == second.path;
}
bool sameOp(const PolygonItem& first, const PolygonItem& second)
{
    return first.mode == second.mode && first.points == second.points;
}
bool sameOp(const ImageItem& first, const ImageItem& second)
{
    return first.target == second.target && first.source == second.source && first.flags == second.flags &&
           first.image.cacheKey() == second.image.cacheKey();
}
bool sameOp(const PixmapItem& first, const PixmapItem& second)
{
    return first.target == second.target && first.source == second.source && first.tiled == second.tiled &&
           first.pixmap.cacheKey() == second.pixmap.cacheKey();
}
// The same text in the same font from the same place shapes to the same glyphs.
bool sameOp(const TextItem& first, const TextItem& second)
{
    return first.baseline == second.baseline && first.origin == second.origin && first.text == second.text &&
           first.font == second.font;
}
bool sameOp(const GlyphRunItem& first, const GlyphRunItem& second)
{
    return first.position == second.position && first.run == second.run;
}
bool sameOp(const NodeItem& first, const NodeItem& second)
{
    return first.node == second.node;
}
bool sameOp(const LayerItem& first, const LayerItem& second)
{
    if (first.layer == second.layer)
        return true;
    const Painter::LayerEffects& a = first.layer->effects;
    const Painter::LayerEffects& b = second.layer->effects;
    const bool sameEffects = a.opacity == b.opacity && a.blendMode == b.blendMode && a.blur == b.blur &&
                             a.blurOpaque == b.blurOpaque && a.shadowColor == b.shadowColor &&
                             a.shadowRadius == b.shadowRadius && a.shadowX == b.shadowX && a.shadowY == b.shadowY &&
                             a.bounds == b.bounds;
    const auto& firstMask = first.layer->mask;
    const auto& secondMask = second.layer->mask;
    return sameEffects && sameList(first.layer->content, second.layer->content) &&
           firstMask.has_value() == secondMask.has_value() && (!firstMask || sameList(*firstMask, *secondMask));
}

// Whether two recordings of as many items draw each item alike from the same state index.
bool sameItems(const DisplayList& first, const DisplayList& second)
{
    for (std::size_t index = 0; index < first.items.size(); ++index) {
        const DisplayItem& a = first.items[index];
        const DisplayItem& b = second.items[index];
        if (a.state != b.state || a.op.index() != b.op.index())
            return false;
        const bool same = std::visit(
            [&](const auto& op) { return sameOp(op, std::get<std::decay_t<decltype(op)>>(b.op)); }, a.op);
        if (!same)
            return false;
    }
    return true;
}

// Whether two recordings draw exactly the same: then what was painted from the first still stands.
bool sameList(const DisplayList& first, const DisplayList& second)
{
    if (first.items.size() != second.items.size() || first.states.size() != second.states.size() ||
        first.bounds != second.bounds)
        return false;
    for (std::size_t index = 0; index < first.states.size(); ++index) {
        if (!sameState(first.states[index], second.states[index]))
            return false;
    }
    return sameItems(first, second);
}

} // namespace

QRectF unite(const QRectF& first, const QRectF& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first.united(second);
}

double layerMargin(const Painter::LayerEffects& fx)
{
    return fx.blur * 3 + fx.shadowRadius * 3 + std::abs(fx.shadowX) + std::abs(fx.shadowY);
}

// ---- recording ----

// A paint device whose engine turns every drawing call into an item of the recorder's list.
class Recorder::Device final : public QPaintDevice {
public:
    explicit Device(Recorder& recorder) : m_engine(recorder) {}
    ~Device() override = default;
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Fonts given in points resolve against the device: use what images and windows use.
        static const int dpi = QImage(1, 1, QImage::Format_ARGB32_Premultiplied).logicalDpiX();
        const int extent = 1 << 24;
        switch (metric) {
        case PdmWidth:
        case PdmHeight: return extent;
        case PdmWidthMM:
        case PdmHeightMM: return int(extent * 25.4 / dpi);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(Recorder& recorder) : QPaintEngine(AllFeatures), m_recorder(recorder) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState& state) override
        {
            m_recorder.stateChanged(state.state() & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled));
        }

        void drawPath(const QPainterPath& path) override { m_recorder.add(PathItem{path}, path.controlPointRect()); }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
        {
            QPolygonF polygon(points, points + count);
            QRectF bounds = polygon.boundingRect();
            m_recorder.add(PolygonItem{std::move(polygon), mode}, bounds);
        }
        void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                       Qt::ImageConversionFlags flags) override
        {
            m_recorder.add(ImageItem{target, image, source, flags}, target);
        }
        void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
        {
            m_recorder.add(PixmapItem{target, pixmap, source, false}, target);
        }
        void drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF& offset) override
        {
            m_recorder.add(PixmapItem{target, pixmap, QRectF(offset, QSizeF()), true}, target);
        }
        void drawTextItem(const QPointF& baseline, const QTextItem& item) override
        {
            QString text = item.text();
            // Glyphs that come without their characters are drawn as outlines, which records paths.
            if (text.isEmpty())
                return QPaintEngine::drawTextItem(baseline, item);
            // Shaped once here, so replaying draws glyphs without shaping again.
            QTextLayout layout(text, item.font());
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            option.setTextDirection(item.renderFlags() & QTextItem::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(1e6);
            layout.endLayout();
            double height = item.ascent() + item.descent();
            QRectF bounds(baseline.x() - height, baseline.y() - item.ascent() - height, item.width() + 2 * height,
                          3 * height);
            m_recorder.add(
                TextItem{baseline, text, item.font(), baseline - QPointF(0, line.ascent()), layout.glyphRuns()},
                bounds);
        }

    private:
        Recorder& m_recorder;
    };

    Engine m_engine;
};

Recorder::Recorder(DisplayList& list, const QTransform& initial)
    : m_list(list), m_device(std::make_unique<Device>(*this))
{
    m_painter.begin(m_device.get());
    m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    m_painter.setWorldTransform(initial);
}

Recorder::~Recorder()
{
    m_painter.end();
}

int Recorder::currentState(bool forceSnapshot)
{
    if (!m_stateDirty && !forceSnapshot && !m_list.states.empty())
        return int(m_list.states.size()) - 1;
    PaintState snapshot;
    snapshot.transform = m_painter.deviceTransform();
    if (m_clipDirty) {
        m_clip = m_painter.hasClipping()
                     ? std::make_shared<const QPainterPath>(snapshot.transform.map(m_painter.clipPath()))
                     : nullptr;
        m_clipDirty = false;
    }
    snapshot.clip = m_clip;
    snapshot.pen = m_painter.pen();
    snapshot.brush = m_painter.brush();
    snapshot.brushOrigin = m_painter.brushOrigin();
    snapshot.opacity = m_painter.opacity();
    snapshot.composition = m_painter.compositionMode();
    snapshot.hints = m_painter.renderHints();
    m_stateDirty = false;
    if (!m_list.states.empty() && sameState(m_list.states.back(), snapshot))
        return int(m_list.states.size()) - 1;
    m_list.states.push_back(std::move(snapshot));
    return int(m_list.states.size()) - 1;
}

void Recorder::include(const PaintState& state, QRectF bounds)
{
    QRectF mapped = state.transform.mapRect(bounds);
    if (state.clip)
        mapped = mapped.intersected(state.clip->boundingRect());
    m_list.bounds = unite(m_list.bounds, mapped);
}

void Recorder::add(DrawnItem op, QRectF bounds)
{
    push(currentState(false), std::move(op), bounds);
}

void Recorder::addGlyphRun(GlyphRunItem glyphs)
{
    QRectF bounds = glyphs.run.boundingRect().translated(glyphs.position);
    push(currentState(true), std::move(glyphs), bounds);
}

void Recorder::push(int state, DrawnItem op, QRectF bounds)
{
    const PaintState& paintState = m_list.states[state];
    bool stroked = !std::holds_alternative<ImageItem>(op) && !std::holds_alternative<PixmapItem>(op);
    double reach = stroked ? penReach(paintState.pen) : 0;
    include(paintState, bounds.adjusted(-reach - 1, -reach - 1, reach + 1, reach + 1));
    std::visit([&](auto& item) { m_list.items.push_back(DisplayItem{state, std::move(item)}); }, op);
}

void Recorder::addNode(Node& node)
{
    m_list.items.push_back(DisplayItem{currentState(true), NodeItem{&node}});
}

void Recorder::addLayer(std::shared_ptr<const Layer> layer)
{
    int state = currentState(true);
    const Rect& bounds = layer->effects.bounds;
    double reach = layerMargin(layer->effects) + 2;
    include(m_list.states[state],
            QRectF(bounds.x, bounds.y, bounds.width, bounds.height).adjusted(-reach, -reach, reach, reach));
    m_list.items.push_back(DisplayItem{state, LayerItem{std::move(layer)}});
}

// ---- replay ----

ReplayEntry ReplayEntry::of(QPainter& painter)
{
    ReplayEntry entry;
    entry.base = painter.worldTransform();
    if (painter.hasClipping())
        entry.clips.emplace_back(entry.base, std::make_shared<const QPainterPath>(painter.clipPath()));
    entry.opacity = painter.opacity();
    entry.composition = painter.compositionMode();
    return entry;
}

ReplayEntry ReplayEntry::inside(const PaintState& state) const
{
    ReplayEntry entry = *this;
    entry.base = state.transform * base;
    if (state.clip)
        entry.clips.emplace_back(base, state.clip);
    entry.opacity *= state.opacity;
    if (state.composition != QPainter::CompositionMode_SourceOver)
        entry.composition = state.composition;
    return entry;
}

namespace {

// The rectangle a path outlines, when it is nothing but one axis-aligned rectangle.
std::optional<QRectF> rectangleOf(const QPainterPath& path)
{
    if (path.elementCount() != 5 || !path.elementAt(0).isMoveTo())
        return std::nullopt;
    const QRectF bounds = path.controlPointRect();
    for (int index = 1; index < 5; ++index) {
        const QPainterPath::Element element = path.elementAt(index);
        if (!element.isLineTo())
            return std::nullopt;
        const QPainterPath::Element previous = path.elementAt(index - 1);
        if (element.x != previous.x && element.y != previous.y)
            return std::nullopt;
    }
    const QPainterPath::Element first = path.elementAt(0);
    const QPainterPath::Element last = path.elementAt(4);
    if (first.x != last.x || first.y != last.y)
        return std::nullopt;
    return bounds;
}

// The device pixels `rectangle` covers whole, when `transform` puts its edges between pixels.
std::optional<QRect> pixelsCovered(const QTransform& transform, const QRectF& rectangle)
{
    if (transform.type() > QTransform::TxScale)
        return std::nullopt;
    const QRectF mapped = transform.mapRect(rectangle);
    const QRect rounded = mapped.toRect();
    const double tolerance = 1e-6;
    if (std::abs(mapped.left() - rounded.left()) > tolerance || std::abs(mapped.top() - rounded.top()) > tolerance ||
        std::abs(mapped.right() - (rounded.right() + 1)) > tolerance ||
        std::abs(mapped.bottom() - (rounded.bottom() + 1)) > tolerance)
        return std::nullopt;
    return rounded;
}

// The device pixels a rectangular clip keeps, when its edges fall between pixels: such a clip is
// set as a rectangle, which keeps exactly the pixels the path would at a fraction of the cost.
std::optional<QRect> pixelAlignedRectangle(const QTransform& transform, const QPainterPath& path)
{
    const std::optional<QRectF> rectangle = rectangleOf(path);
    return rectangle ? pixelsCovered(transform, *rectangle) : std::nullopt;
}

void applyClip(QPainter& painter, const PaintState& state, const ReplayEntry& entry)
{
    painter.resetTransform();
    Qt::ClipOperation operation = Qt::ReplaceClip;
    bool clipped = false;
    auto clip = [&](const QTransform& transform, const QPainterPath& path) {
        if (const std::optional<QRect> pixels = pixelAlignedRectangle(transform, path)) {
            painter.resetTransform();
            painter.setClipRect(*pixels, operation);
        } else {
            painter.setWorldTransform(transform);
            painter.setClipPath(path, operation);
        }
        operation = Qt::IntersectClip;
        clipped = true;
    };
    if (entry.deviceClip) {
        painter.setClipRect(*entry.deviceClip, operation);
        operation = Qt::IntersectClip;
        clipped = true;
    }
    for (const auto& [transform, path] : entry.clips)
        clip(transform, *path);
    if (state.clip)
        clip(entry.base, *state.clip);
    if (!clipped)
        painter.setClipping(false);
}

void applyState(QPainter& painter, const PaintState& state, const ReplayEntry& entry, bool clip)
{
    painter.setRenderHints(painter.renderHints(), false);
    painter.setRenderHints(state.hints);
    if (clip)
        applyClip(painter, state, entry);
    painter.setWorldTransform(state.transform * entry.base);
    painter.setOpacity(entry.opacity * state.opacity);
    painter.setCompositionMode(state.composition != QPainter::CompositionMode_SourceOver ? state.composition
                                                                                         : entry.composition);
    painter.setPen(state.pen);
    painter.setBrush(state.brush);
    painter.setBrushOrigin(state.brushOrigin);
}

void makeOpaque(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            int alpha = qAlpha(pixels[x]);
            if (alpha > 0 && alpha < 255)
                pixels[x] = qRgba(qRed(pixels[x]) * 255 / alpha, qGreen(pixels[x]) * 255 / alpha,
                                  qBlue(pixels[x]) * 255 / alpha, 255);
        }
    }
}

// Every node a list draws, through the nodes and layers in it, with the version of its drawing.
// A node's drawing can change without the list that holds it changing: these tell it.
using DrawnVersions = std::vector<std::pair<const Node*, unsigned long>>;

void collectDrawn(const DisplayList& list, DrawnVersions& out)
{
    for (const DisplayItem& item : list.items) {
        if (auto* nodeItem = std::get_if<NodeItem>(&item.op)) {
            const NodeDrawing& drawing = *nodeItem->node->drawing;
            out.emplace_back(nodeItem->node, drawing.version);
            collectDrawn(*drawing.list, out);
        } else if (auto* layerItem = std::get_if<LayerItem>(&item.op)) {
            collectDrawn(layerItem->layer->content, out);
            if (layerItem->layer->mask)
                collectDrawn(*layerItem->layer->mask, out);
        }
    }
}

DrawnVersions drawnBy(const Layer& layer)
{
    DrawnVersions out;
    collectDrawn(layer.content, out);
    if (layer.mask)
        collectDrawn(*layer.mask, out);
    return out;
}

bool nearlySame(const QTransform& first, const QTransform& second)
{
    // Far below what any pixel shows.
    constexpr double tolerance = 1e-6;
    const double a[9] = {first.m11(), first.m12(), first.m13(), first.m21(), first.m22(),
                         first.m23(), first.m31(), first.m32(), first.m33()};
    const double b[9] = {second.m11(), second.m12(), second.m13(), second.m21(), second.m22(),
                         second.m23(), second.m31(), second.m32(), second.m33()};
    for (int index = 0; index < 9; ++index) {
        if (std::abs(a[index] - b[index]) > tolerance)
            return false;
    }
    return true;
}

// Whether two lists that draw alone put the same pixels on the device, each list's coordinates
// taken to device pixels by its own transform: the same drawing in two places that differ by
// whole pixels is the same picture.
bool samePlacedList(const DisplayList& first, const QTransform& atFirst, const DisplayList& second,
                    const QTransform& atSecond)
{
    if (first.items.size() != second.items.size() || first.states.size() != second.states.size())
        return false;
    for (std::size_t index = 0; index < first.states.size(); ++index) {
        const PaintState& a = first.states[index];
        const PaintState& b = second.states[index];
        if (!(a.pen == b.pen && a.brush == b.brush && a.brushOrigin == b.brushOrigin && a.opacity == b.opacity &&
              a.composition == b.composition && a.hints == b.hints && bool(a.clip) == bool(b.clip) &&
              nearlySame(a.transform * atFirst, b.transform * atSecond)))
            return false;
        if (a.clip && !(atFirst.map(*a.clip) == atSecond.map(*b.clip)))
            return false;
    }
    return sameItems(first, second);
}

bool alikeLayers(const Layer& first, const QTransform& atFirst, const Layer& second, const QTransform& atSecond)
{
    const Painter::LayerEffects& a = first.effects;
    const Painter::LayerEffects& b = second.effects;
    return a.blur == b.blur && a.blurOpaque == b.blurOpaque && a.shadowColor == b.shadowColor &&
           a.shadowRadius == b.shadowRadius && first.mask.has_value() == second.mask.has_value() &&
           samePlacedList(first.content, atFirst, second.content, atSecond) &&
           (!first.mask || samePlacedList(*first.mask, atFirst, *second.mask, atSecond));
}

// The clips a drawing is cut to, in device pixels: rectangles on pixel edges, which the painter
// keeps at little cost, and the shaped rest, which make every fill under them go span by span.
struct DeviceClips {
    std::vector<QRect> rectangles;
    std::vector<QPainterPath> shapes;
    QRectF shapedBounds = unbounded; // what the shapes keep at most
};

DeviceClips deviceClips(const PaintState& state, const ReplayEntry& entry)
{
    DeviceClips out;
    if (entry.deviceClip)
        out.rectangles.push_back(*entry.deviceClip);
    auto add = [&](const QTransform& transform, const QPainterPath& path) {
        if (const std::optional<QRect> pixels = pixelAlignedRectangle(transform, path)) {
            out.rectangles.push_back(*pixels);
            return;
        }
        out.shapes.push_back(transform.map(path));
        out.shapedBounds = out.shapedBounds.intersected(out.shapes.back().controlPointRect());
    };
    for (const auto& [transform, path] : entry.clips)
        add(transform, *path);
    if (state.clip)
        add(entry.base, *state.clip);
    return out;
}

// What a picture shows: a layer's content, or one path drawn with its state, each cut to shaped
// clips; `placement` takes the content's coordinates to the picture's pixels.
struct PictureKey {
    QSize size;
    QTransform placement;
    std::vector<QPainterPath> clips; // in the picture's pixels
    std::shared_ptr<const Layer> layer;
    std::optional<PathItem> path;
    PaintState state;      // the path's pen, brush and hints
    DrawnVersions drawn{}; // the nodes the layer draws
};

bool samePicture(const PictureKey& first, const PictureKey& second)
{
    if (first.size != second.size || first.clips.size() != second.clips.size() ||
        bool(first.layer) != bool(second.layer) || first.path.has_value() != second.path.has_value())
        return false;
    if (first.layer) {
        if (first.drawn != second.drawn || !alikeLayers(*first.layer, first.placement, *second.layer, second.placement))
            return false;
    } else {
        const PaintState& a = first.state;
        const PaintState& b = second.state;
        if (!(a.pen == b.pen && a.brush == b.brush && a.brushOrigin == b.brushOrigin && a.hints == b.hints &&
              nearlySame(first.placement, second.placement) && sameOp(*first.path, *second.path)))
            return false;
    }
    for (std::size_t index = 0; index < first.clips.size(); ++index) {
        if (!(first.clips[index] == second.clips[index]))
            return false;
    }
    return true;
}

// The middle of a picture that is all one colour, opaque or clear (a card's face inside its rounded
// corners, the inside of an outline): copying the picture is then a fill there, or nothing, and
// copies of the edges around it. Blending each of those pixels over the target cost more than the
// rest of the frame. The middle is a cross of the widest band through the centre row and the
// tallest through the centre column, so that rounded corners leave only their own squares to copy.
struct Interior {
    std::vector<QRect> middle; // in the picture's pixels, all `colour`; empty when no split is worth it
    std::vector<QRect> edges;  // the rest of the picture
    QRgb colour = 0;
};

Interior interiorOf(const QImage& picture)
{
    const int width = picture.width();
    const int height = picture.height();
    if (picture.format() != QImage::Format_ARGB32_Premultiplied || width < 3 || height < 3)
        return {};
    const uchar* const bits = picture.constBits();
    const qsizetype stride = picture.bytesPerLine();
    const auto at = [&](int x, int y) { return reinterpret_cast<const QRgb*>(bits + y * stride)[x]; };
    const int middleX = width / 2;
    const int middleY = height / 2;
    const QRgb colour = at(middleX, middleY);
    if (colour != 0 && qAlpha(colour) != 255)
        return {};
    // The longest run of `colour` through the centre along one axis, then as far across the other
    // as every line of that run holds only `colour`.
    const auto band = [&](bool across) {
        const auto pixel = [&](int along, int side) { return across ? at(along, side) : at(side, along); };
        const int length = across ? width : height;
        const int breadth = across ? height : width;
        const int centre = across ? middleX : middleY;
        const int side = across ? middleY : middleX;
        int first = centre;
        int last = centre;
        while (first > 0 && pixel(first - 1, side) == colour)
            --first;
        while (last + 1 < length && pixel(last + 1, side) == colour)
            ++last;
        const auto plain = [&](int line) {
            for (int along = first; along <= last; ++along) {
                if (pixel(along, line) != colour)
                    return false;
            }
            return true;
        };
        int low = side;
        int high = side;
        while (low > 0 && plain(low - 1))
            --low;
        while (high + 1 < breadth && plain(high + 1))
            ++high;
        return across ? QRect(QPoint(first, low), QPoint(last, high)) : QRect(QPoint(low, first), QPoint(high, last));
    };
    const QRegion middle = QRegion(band(true)).united(band(false));
    qint64 area = 0;
    for (const QRect& part : middle)
        area += qint64(part.width()) * part.height();
    // A small middle saves less than the extra copies cost.
    if (2 * area < qint64(width) * height)
        return {};
    const QRegion edges = QRegion(picture.rect()).subtracted(middle);
    return {{middle.begin(), middle.end()}, {edges.begin(), edges.end()}, colour};
}

// Drawings made again as they were (a canvas that did not change, one shape repeated in many
// places as a grid of like tiles, a shape under a rounded clip) kept as the pixels they came to:
// drawing them again path by path costs far more than copying, and under a shaped clip Qt shares
// each fill out among threads at a cost above the work itself. Bounded by count and bytes, the
// least recently drawn going first.
class Pictures {
public:
    struct Entry {
        PictureKey key;
        QImage picture; // null while the drawing has been seen only once
        QImage shadow;  // what a layer with a shadow casts, drawn below `picture`
        Interior interior;
    };
    // The entry for what `key` describes, made the most recent; null when there is none.
    Entry* find(const PictureKey& key)
    {
        for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
            if (samePicture(kept->key, key)) {
                m_kept.splice(m_kept.begin(), m_kept, kept);
                return &m_kept.front();
            }
        }
        return nullptr;
    }
    Entry& keep(PictureKey key, QImage picture, QImage shadow = {})
    {
        m_kept.push_front({std::move(key), {}, {}, {}});
        show(m_kept.front(), std::move(picture), std::move(shadow));
        return m_kept.front();
    }
    // Gives the most recent entry its picture.
    void show(Entry& entry, QImage picture, QImage shadow = {})
    {
        m_bytes += picture.sizeInBytes() + shadow.sizeInBytes() - bytes(entry);
        entry.interior = interiorOf(picture);
        entry.picture = std::move(picture);
        entry.shadow = std::move(shadow);
        while (m_kept.size() > 1 && (m_kept.size() > maximumCount || m_bytes > maximumBytes)) {
            m_bytes -= bytes(m_kept.back());
            m_kept.pop_back();
        }
    }

private:
    static qsizetype bytes(const Entry& entry) { return entry.picture.sizeInBytes() + entry.shadow.sizeInBytes(); }
    static constexpr std::size_t maximumCount = 256;
    static constexpr qsizetype maximumBytes = 64 << 20;
    std::list<Entry> m_kept;
    qsizetype m_bytes = 0;
};

Pictures& pictures()
{
    static thread_local Pictures kept;
    return kept;
}

// A picture cut to shaped clips given in its own pixels.
QImage clippedPicture(const QImage& picture, const std::vector<QPainterPath>& clips, QPainter::RenderHints hints)
{
    if (clips.empty())
        return picture;
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHints(hints);
    for (std::size_t index = 0; index < clips.size(); ++index)
        painter.setClipPath(clips[index], index == 0 ? Qt::ReplaceClip : Qt::IntersectClip);
    painter.drawImage(0, 0, picture);
    return out;
}

// Copies a picture to `at` (device pixels) under the rectangle clips.
void blit(QPainter& painter, const QImage& picture, QPoint at, const DeviceClips& clips, double opacity,
          QPainter::CompositionMode composition, const Interior& interior = {})
{
    painter.resetTransform();
    if (clips.rectangles.empty())
        painter.setClipping(false);
    for (std::size_t index = 0; index < clips.rectangles.size(); ++index)
        painter.setClipRect(clips.rectangles[index], index == 0 ? Qt::ReplaceClip : Qt::IntersectClip);
    painter.setOpacity(opacity);
    painter.setCompositionMode(composition);
    // Nothing is sampled on whole pixels; with smoothing asked for, Qt would blend the picture
    // span by span instead of row by row.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Over the target unfaded, an opaque pixel replaces what lies below and a clear one leaves it.
    if (interior.middle.empty() || opacity != 1 || composition != QPainter::CompositionMode_SourceOver) {
        painter.drawImage(at, picture);
        return;
    }
    for (const QRect& edge : interior.edges)
        painter.drawImage(at + edge.topLeft(), picture, edge);
    if (qAlpha(interior.colour) == 255) {
        for (const QRect& part : interior.middle)
            painter.fillRect(part.translated(at), QColor::fromRgb(interior.colour));
    }
}

std::vector<QPainterPath> inPicture(const std::vector<QPainterPath>& shapes, QPoint origin)
{
    std::vector<QPainterPath> out;
    out.reserve(shapes.size());
    for (const QPainterPath& shape : shapes)
        out.push_back(shape.translated(-origin.x(), -origin.y()));
    return out;
}

// The content of a layer, masked and blurred, as a picture of `area` (device pixels); nodes whose
// painted bounds miss `cull` (scene points) are left out.
QImage layerPicture(const Layer& layer, const ReplayTarget& target, const ReplayEntry& inner, QRect area,
                    std::optional<QRectF> cull)
{
    auto offscreen = [&](const DisplayList& list) {
        // Drawn only in part, frame after frame: one picture is cleared where it is drawn and used
        // again, rather than a whole one made, cleared and given back each time. A layer inside
        // the one drawing into it takes a picture of its own.
        static thread_local QImage partial;
        static thread_local bool partialInUse = false;
        QImage whole;
        const bool inPart = inner.deviceClip && !layer.mask && !partialInUse;
        if (inPart && (partial.size() != area.size() || !partial.isDetached()))
            partial = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        QImage& image = inPart ? partial : whole;
        if (inPart) {
            QPainter clearing(&image);
            clearing.setCompositionMode(QPainter::CompositionMode_Source);
            clearing.fillRect(*inner.deviceClip, Qt::transparent);
        } else {
            image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        {
            QPainter layerPainter(&image);
            partialInUse = partialInUse || inPart;
            replay(list, ReplayTarget{layerPainter, target.scale, image.rect(), cull}, inner);
            if (inPart)
                partialInUse = false;
        }
        return QImage(image);
    };
    QImage layerImage = offscreen(layer.content);
    if (layer.mask) {
        QImage maskImage = offscreen(*layer.mask);
        QPainter layerPainter(&layerImage);
        layerPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        layerPainter.drawImage(0, 0, maskImage);
    }
    const Painter::LayerEffects& fx = layer.effects;
    if (fx.blur > 0) {
        blurImage(layerImage, fx.blur * target.scale);
        if (fx.blurOpaque)
            makeOpaque(layerImage);
    }
    return layerImage;
}

void replayLayer(const std::shared_ptr<const Layer>& shared, const PaintState& state, const ReplayTarget& target,
                 const ReplayEntry& entry)
{
    const Layer& layer = *shared;
    const Painter::LayerEffects& fx = layer.effects;
    QPainter& painter = target.painter;
    double margin = layerMargin(fx) * target.scale + 2;
    QRectF wanted = (state.transform * entry.base)
                        .mapRect(QRectF(fx.bounds.x, fx.bounds.y, fx.bounds.width, fx.bounds.height))
                        .adjusted(-margin, -margin, margin, margin);
    QRect area = wanted.toAlignedRect().intersected(target.canvas);
    if (area.isEmpty())
        return;
    ReplayEntry inner;
    inner.base = entry.base * QTransform::fromTranslate(-area.x(), -area.y());
    // Clear erases where the content has coverage, whatever its colour.
    const QPainter::CompositionMode composition = fx.blendMode == BlendMode::clear
                                                      ? QPainter::CompositionMode_DestinationOut
                                                      : toComposition(fx.blendMode);
    // Every layer's picture is kept, known by what it draws down to each node's version: a frame in
    // which one of many shadowed cards changes draws only that card's layer again.
    if (!fx.shadowColor || fx.shadowColor->a <= 0) {
        const DeviceClips clips = deviceClips(state, entry);
        PictureKey key{.size = area.size(),
                       .placement = inner.base,
                       .clips = inPicture(clips.shapes, area.topLeft()),
                       .layer = shared,
                       .path = std::nullopt,
                       .state = {},
                       .drawn = drawnBy(layer)};
        const double opacity = entry.opacity * state.opacity * fx.opacity;
        // A layer that spreads nothing beyond its content shows only what the frame repaints of it:
        // the rest (a whole screen faded as one group, say) is left undrawn, and the picture, being
        // partial, is not kept. It keeps the layer's own origin, so that gradients and text in it
        // come out as when drawn whole.
        if (layerMargin(fx) == 0 && entry.deviceClip && !entry.deviceClip->contains(area)) {
            ReplayEntry repainted = inner;
            repainted.deviceClip = entry.deviceClip->intersected(area).translated(-area.topLeft());
            const QImage picture = clippedPicture(layerPicture(layer, target, repainted, area, target.cull), key.clips,
                                                  state.hints);
            blit(painter, picture, area.topLeft(), clips, opacity, composition);
            return;
        }
        const Pictures::Entry* found = pictures().find(key);
        if (!found || found->picture.isNull()) {
            QImage picture = clippedPicture(layerPicture(layer, target, inner, area, std::nullopt), key.clips,
                                            state.hints);
            found = &pictures().keep(std::move(key), std::move(picture));
        }
        blit(painter, found->picture, area.topLeft(), clips, opacity, composition, found->interior);
        return;
    }
    PictureKey key{.size = area.size(),
                   .placement = inner.base,
                   .clips = {},
                   .layer = shared,
                   .path = std::nullopt,
                   .state = {},
                   .drawn = drawnBy(layer)};
    const Pictures::Entry* found = pictures().find(key);
    if (!found || found->picture.isNull()) {
        QImage layerImage = layerPicture(layer, target, inner, area, std::nullopt);
        QImage shadow = shadowImage(layerImage, toQColor(*fx.shadowColor), fx.shadowRadius * target.scale);
        found = &pictures().keep(std::move(key), std::move(layerImage), std::move(shadow));
    }
    applyState(painter, state, entry, true);
    painter.resetTransform();
    double opacity = painter.opacity() * fx.opacity;
    painter.setOpacity(opacity);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(area.x() + fx.shadowX * target.scale, area.y() + fx.shadowY * target.scale),
                      found->shadow);
    painter.setCompositionMode(composition);
    painter.drawImage(area.topLeft(), found->picture);
}

// Draws a path through a picture when it is large enough for Qt to share its fill out among
// threads. The picture is kept only from the second time the path is seen, so that a shape
// changing every frame holds no memory; it is drawn through a picture the first time too, so that
// a shape looks the same whether or not its picture was kept. False when the path is to be drawn
// as usual.
bool drawnFromPicture(const PathItem& item, const PaintState& state, const ReplayTarget& target,
                      const ReplayEntry& entry)
{
    // Below this height a fill has too few spans to be shared out.
    constexpr int sharedHeight = 32;
    constexpr qsizetype largestPicture = 1 << 20; // pixels
    if (state.composition != QPainter::CompositionMode_SourceOver ||
        entry.composition != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform transform = state.transform * entry.base;
    const DeviceClips clips = deviceClips(state, entry);
    // A rectangle filled on pixel edges is filled at once, unless a shape cuts it.
    if (clips.shapes.empty() && state.pen.style() == Qt::NoPen && pixelAlignedRectangle(transform, item.path))
        return false;
    const double reach = penReach(state.pen);
    const QRect area = transform.mapRect(item.path.controlPointRect().adjusted(-reach, -reach, reach, reach))
                           .intersected(clips.shapedBounds)
                           .toAlignedRect()
                           .intersected(target.canvas);
    if (area.height() < sharedHeight || qsizetype(area.width()) * area.height() > largestPicture)
        return false;
    PictureKey key{area.size(),
                   transform * QTransform::fromTranslate(-area.x(), -area.y()),
                   inPicture(clips.shapes, area.topLeft()),
                   nullptr,
                   item,
                   state};
    key.state.clip = nullptr;
    const auto draw = [&](const PictureKey& drawn) {
        QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHints(state.hints);
        for (std::size_t index = 0; index < drawn.clips.size(); ++index)
            painter.setClipPath(drawn.clips[index], index == 0 ? Qt::ReplaceClip : Qt::IntersectClip);
        painter.setWorldTransform(drawn.placement);
        painter.setPen(state.pen);
        painter.setBrush(state.brush);
        painter.setBrushOrigin(state.brushOrigin);
        painter.drawPath(item.path);
        painter.end();
        return picture;
    };
    const double opacity = entry.opacity * state.opacity;
    if (Pictures::Entry* found = pictures().find(key)) {
        if (found->picture.isNull())
            pictures().show(*found, draw(found->key));
        blit(target.painter, found->picture, area.topLeft(), clips, opacity, QPainter::CompositionMode_SourceOver,
             found->interior);
    } else {
        const QImage picture = draw(key);
        pictures().keep(std::move(key), {});
        blit(target.painter, picture, area.topLeft(), clips, opacity, QPainter::CompositionMode_SourceOver);
    }
    return true;
}

void drawItem(QPainter& painter, const PathItem& item)
{
    // A plain rectangle on pixel edges is filled as a rectangle: as a path, Qt traces every row of it
    // through the antialiasing rasteriser, even where the clip keeps a few (a window's background
    // behind one changed row).
    if (painter.pen().style() == Qt::NoPen && painter.brush().style() == Qt::SolidPattern) {
        if (const std::optional<QRectF> rectangle = rectangleOf(item.path);
            rectangle && pixelsCovered(painter.combinedTransform(), *rectangle)) {
            painter.fillRect(*rectangle, painter.brush());
            return;
        }
    }
    painter.drawPath(item.path);
}

void drawItem(QPainter& painter, const PolygonItem& item)
{
    switch (item.mode) {
    case QPaintEngine::OddEvenMode: painter.drawPolygon(item.points, Qt::OddEvenFill); break;
    case QPaintEngine::WindingMode: painter.drawPolygon(item.points, Qt::WindingFill); break;
    case QPaintEngine::ConvexMode: painter.drawConvexPolygon(item.points); break;
    case QPaintEngine::PolylineMode: painter.drawPolyline(item.points); break;
    }
}

// Images shrunk as they are drawn (a portrait on a card, say), kept at the size they were last
// drawn at: each frame then copies their pixels instead of sampling the large picture again, work
// which Qt shares out among threads at a cost above the work itself. Bounded by count and bytes.
class ShrunkImages {
public:
    const QImage& at(const QImage& image, QSize size)
    {
        const Key key{image.cacheKey(), size.width(), size.height()};
        if (auto found = m_images.find(key); found != m_images.end())
            return found->second;
        QImage shrunk = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_bytes += shrunk.sizeInBytes();
        m_order.push_back(key);
        const QImage& kept = m_images.emplace(key, std::move(shrunk)).first->second;
        while (m_order.size() > 1 && (m_order.size() > maximumCount || m_bytes > maximumBytes)) {
            auto oldest = m_images.find(m_order.front());
            m_bytes -= oldest->second.sizeInBytes();
            m_images.erase(oldest);
            m_order.pop_front();
        }
        return kept;
    }

private:
    static constexpr std::size_t maximumCount = 256;
    static constexpr qsizetype maximumBytes = 64 << 20;
    using Key = std::tuple<qint64, int, int>;
    std::map<Key, QImage> m_images;
    std::deque<Key> m_order;
    qsizetype m_bytes = 0;
};

void drawItem(QPainter& painter, const ImageItem& item)
{
    const QTransform& transform = painter.transform();
    const QImage& image = item.image;
    if (transform.type() <= QTransform::TxScale && item.source == QRectF(image.rect()) &&
        painter.testRenderHint(QPainter::SmoothPixmapTransform)) {
        const QRectF device = transform.mapRect(item.target);
        const QSize size(qRound(device.width()), qRound(device.height()));
        if (size.width() > 0 && size.height() > 0 && size.width() < image.width() && size.height() < image.height()) {
            static thread_local ShrunkImages shrunk;
            const QImage& drawn = shrunk.at(image, size);
            painter.save();
            painter.resetTransform();
            // Copied pixel for pixel: with smoothing asked for, Qt would blend it span by span.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QPoint(qRound(device.x()), qRound(device.y())), drawn);
            painter.restore();
            return;
        }
    }
    painter.drawImage(item.target, item.image, item.source, item.flags);
}

void drawItem(QPainter& painter, const PixmapItem& item)
{
    if (item.tiled)
        painter.drawTiledPixmap(item.target, item.pixmap, item.source.topLeft());
    else
        painter.drawPixmap(item.target, item.pixmap, item.source);
}

void drawItem(QPainter& painter, const TextItem& item)
{
    // Devices that record drawing (pictures, printers) keep text as text.
    if (painter.paintEngine()->type() != QPaintEngine::Raster) {
        painter.setFont(item.font);
        painter.drawText(item.baseline, item.text);
        return;
    }
    for (const QGlyphRun& run : item.glyphs)
        painter.drawGlyphRun(item.origin, run);
}

void drawItem(QPainter& painter, const GlyphRunItem& item)
{
    painter.drawGlyphRun(item.position, item.run);
}

} // namespace

void replay(const DisplayList& list, const ReplayTarget& target, const ReplayEntry& entry)
{
    QPainter& painter = target.painter;
    int applied = -1;
    const QPainterPath* appliedClip = nullptr;
    bool clipApplied = false;
    for (const DisplayItem& item : list.items) {
        const PaintState& state = list.states[item.state];
        if (auto* nodeItem = std::get_if<NodeItem>(&item.op)) {
            const NodeDrawing& drawing = *nodeItem->node->drawing;
            if (target.cull && !drawing.paintedBounds.intersects(*target.cull))
                continue;
            replay(*drawing.list, target, entry.inside(state));
            applied = -1;
            clipApplied = false;
            continue;
        }
        if (auto* layerItem = std::get_if<LayerItem>(&item.op)) {
            replayLayer(layerItem->layer, state, target, entry);
            applied = -1;
            clipApplied = false;
            continue;
        }
        if (auto* path = std::get_if<PathItem>(&item.op); path && drawnFromPicture(*path, state, target, entry)) {
            applied = -1;
            clipApplied = false;
            continue;
        }
        if (item.state != applied) {
            bool clip = !clipApplied || appliedClip != state.clip.get();
            applyState(painter, state, entry, clip);
            applied = item.state;
            appliedClip = state.clip.get();
            clipApplied = true;
        }
        std::visit(
            [&](const auto& op) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(op)>, NodeItem> &&
                              !std::is_same_v<std::decay_t<decltype(op)>, LayerItem>)
                    drawItem(painter, op);
            },
            item.op);
    }
}

bool coversOpaquely(const DisplayList& list, const QTransform& base, const QRect& area)
{
    if (list.items.empty())
        return false;
    const DisplayItem& item = list.items.front();
    const PaintState& state = list.states[item.state];
    // Whatever fades, blends other than over, is clipped or turns may leave the pixels below showing.
    if (state.clip || state.opacity != 1 || state.composition != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform transform = state.transform * base;
    if (transform.type() > QTransform::TxScale)
        return false;
    if (auto* node = std::get_if<NodeItem>(&item.op))
        return coversOpaquely(*node->node->drawing->list, transform, area);
    auto* fill = std::get_if<PathItem>(&item.op);
    if (!fill || state.brush.style() != Qt::SolidPattern || state.brush.color().alpha() != 255)
        return false;
    const std::optional<QRectF> rectangle = rectangleOf(fill->path);
    return rectangle && transform.mapRect(*rectangle).contains(QRectF(area));
}

// ---- preparing a frame ----

ScenePlacement ScenePlacement::inside(const PaintState& state) const
{
    ScenePlacement out = *this;
    out.placement.transform = state.transform * placement.transform;
    if (state.clip)
        out.placement.clip = placement.clip.intersected(placement.transform.mapRect(state.clip->boundingRect()));
    out.placement.opacity *= state.opacity;
    if (state.composition != QPainter::CompositionMode_SourceOver)
        out.placement.composition = state.composition;
    return out;
}

ScenePlacement ScenePlacement::scene()
{
    ScenePlacement out;
    out.placement.clip = unbounded;
    return out;
}

namespace {

std::vector<std::pair<const Node*, bool>> drawnNodes(Node& node)
{
    std::vector<std::pair<const Node*, bool>> out;
    out.reserve(node.children.size());
    for (Node* child : drawingOrder(node))
        out.emplace_back(child, child->placed);
    for (auto& ghost : node.graph.ghosts()) {
        if (ghost.parent == &node && ghost.node)
            out.emplace_back(ghost.node.get(), ghost.node->placed);
    }
    return out;
}

bool isAnimating(const Node& node)
{
    return std::any_of(node.channels.begin(), node.channels.end(),
                       [](const auto& channel) { return channel.second.active; });
}

NodeDrawing& freshDrawing(Node& node, double scale)
{
    static unsigned long versions = 0;
    if (!node.drawing)
        node.drawing = std::make_shared<NodeDrawing>();
    NodeDrawing& drawing = *node.drawing;
    node.dropArrivedFrame();
    auto drawn = drawnNodes(node);
    if (node.needsRedraw || !drawing.list || drawing.scale != scale || isAnimating(node) ||
        drawn != drawing.drawnNodes) {
        auto list = std::make_shared<DisplayList>();
        {
            Painter painter(*list, scale);
            node.desc->draw(node, painter);
        }
        // A node whose view was given again unchanged draws what it drew: keeping its version
        // leaves what it painted standing, so only what really changed is painted again.
        const bool unchanged = drawing.list && drawing.scale == scale && sameList(*drawing.list, *list);
        drawing.list = std::move(list);
        if (!unchanged)
            drawing.version = ++versions;
        drawing.scale = scale;
        drawing.drawnNodes = std::move(drawn);
        node.needsRedraw = false;
    }
    return drawing;
}

QRectF prepareNode(Node& node, const ScenePlacement& at, double scale, QRectF* damage)
{
    NodeDrawing& drawing = freshDrawing(node, scale);
    const auto& placement = at.placement;
    QRectF own = placement.layerArea ? *placement.layerArea
                                     : placement.transform.mapRect(drawing.list->bounds).intersected(placement.clip);
    QRectF painted = unite(own, prepare(*drawing.list, at, scale, damage));
    if (damage) {
        if (drawing.version != drawing.paintedVersion || !(placement == drawing.paintedPlacement))
            *damage = unite(*damage, unite(drawing.paintedBounds, painted));
        drawing.paintedVersion = drawing.version;
        drawing.paintedPlacement = placement;
        drawing.paintedBounds = painted;
    }
    return painted;
}

} // namespace

QRectF prepare(const DisplayList& list, const ScenePlacement& at, double scale, QRectF* damage)
{
    QRectF painted;
    for (const DisplayItem& item : list.items) {
        const PaintState& state = list.states[item.state];
        if (auto* nodeItem = std::get_if<NodeItem>(&item.op)) {
            painted = unite(painted, prepareNode(*nodeItem->node, at.inside(state), scale, damage));
        } else if (auto* layerItem = std::get_if<LayerItem>(&item.op)) {
            // Everything inside a layer shows through its effects: any change repaints the whole layer.
            const Layer& layer = *layerItem->layer;
            const Rect& bounds = layer.effects.bounds;
            double reach = layerMargin(layer.effects) + 2;
            ScenePlacement inLayer = at;
            inLayer.placement.layerArea =
                (state.transform * at.placement.transform)
                    .mapRect(
                        QRectF(bounds.x, bounds.y, bounds.width, bounds.height).adjusted(-reach, -reach, reach, reach))
                    .intersected(at.inside(state).placement.clip);
            painted = unite(painted, prepare(layer.content, inLayer, scale, damage));
            if (layer.mask)
                painted = unite(painted, prepare(*layer.mask, inLayer, scale, damage));
        }
    }
    return painted;
}

} // namespace tarvik::views::detail
