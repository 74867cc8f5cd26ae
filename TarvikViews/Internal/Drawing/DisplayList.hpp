#pragma once

#include "TarvikViews/Internal/Drawing/Painter.hpp"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tarvik::views::detail {

struct DisplayList;

// The painter state items are drawn with, in the coordinates of the list that holds them.
struct PaintState {
    QTransform transform;
    std::shared_ptr<const QPainterPath> clip; // null: unclipped
    QPen pen;
    QBrush brush;
    QPointF brushOrigin;
    double opacity = 1;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    QPainter::RenderHints hints;
};

struct PathItem {
    QPainterPath path; // filled with the brush, outlined with the pen
};
struct PolygonItem {
    QPolygonF points;
    QPaintEngine::PolygonDrawMode mode;
};
struct ImageItem {
    QRectF target;
    QImage image;
    QRectF source;
    Qt::ImageConversionFlags flags;
};
struct PixmapItem {
    QRectF target;
    QPixmap pixmap;
    QRectF source;
    bool tiled = false; // source.topLeft() is then the tiling offset
};
// One shaped run of text, its glyphs positioned from `origin`; `text` and `font` redraw it on
// devices that record text rather than glyphs.
struct TextItem {
    QPointF baseline;
    QString text;
    QFont font;
    QPointF origin;
    QList<QGlyphRun> glyphs;
};
// Glyphs chosen by the caller rather than by shaping text, positioned from `position`.
struct GlyphRunItem {
    QPointF position;
    QGlyphRun run;
};
// Another node's list, drawn with this item's state around it.
struct NodeItem {
    Node* node;
};
struct Layer;
struct LayerItem {
    std::shared_ptr<const Layer> layer;
};

struct DisplayItem {
    int state = 0;
    std::variant<PathItem, PolygonItem, ImageItem, PixmapItem, TextItem, GlyphRunItem, NodeItem, LayerItem> op;
};

// Drawing recorded as data in points, replayed at any scale.
struct DisplayList {
    std::vector<PaintState> states;
    std::vector<DisplayItem> items;
    QRectF bounds; // what the items other than nodes may touch, in the list's coordinates
};

// An offscreen group composited with effects; `content` and `mask` are in the coordinates of the
// list holding the layer.
struct Layer {
    Painter::LayerEffects effects; // without the mask function
    DisplayList content;
    std::optional<DisplayList> mask;
};

// Records the drawing made through a QPainter into a display list.
class Recorder {
public:
    Recorder(DisplayList& list, const QTransform& initial);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    QPainter& painter() { return m_painter; }
    using DrawnItem = std::variant<PathItem, PolygonItem, ImageItem, PixmapItem, TextItem, GlyphRunItem>;
    void add(DrawnItem op, QRectF bounds);
    // Items drawn outside the paint engine (glyph runs, nodes, layers) take the painter's state as it is now.
    void addGlyphRun(GlyphRunItem glyphs);
    void addNode(Node& node);
    void addLayer(std::shared_ptr<const Layer> layer);
    void stateChanged(bool clipChanged)
    {
        m_stateDirty = true;
        m_clipDirty = m_clipDirty || clipChanged;
    }

private:
    class Device;
    int currentState(bool forceSnapshot);
    void push(int state, DrawnItem op, QRectF bounds);
    void include(const PaintState& state, QRectF bounds);

    DisplayList& m_list;
    std::unique_ptr<Device> m_device;
    QPainter m_painter;
    bool m_stateDirty = true;
    // The clip in device coordinates, worked out again only when the painter's clip changes:
    // asking the painter for it is far dearer than any other part of a state.
    bool m_clipDirty = true;
    std::shared_ptr<const QPainterPath> m_clip;
};

// Where a list is replayed: the target, what it may be cut to, and the state it inherits.
struct ReplayTarget {
    QPainter& painter;
    double scale;
    QRect canvas;               // device pixels layers may cover
    std::optional<QRectF> cull; // nodes whose painted bounds miss this (scene points) are skipped
};
struct ReplayEntry {
    QTransform base;                                                               // list coordinates to device pixels
    std::vector<std::pair<QTransform, std::shared_ptr<const QPainterPath>>> clips; // inherited, in order
    std::optional<QRect> deviceClip;
    double opacity = 1;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;

    // The state a painter holds now, for replaying onto it as it is.
    static ReplayEntry of(QPainter& painter);
    ReplayEntry inside(const PaintState& state) const;
};
void replay(const DisplayList& list, const ReplayTarget& target, const ReplayEntry& entry);

// Whether the first thing a list draws is an opaque colour filling all of `area` (device pixels,
// `base` mapping the list's coordinates to them): what lay there before then never shows.
bool coversOpaquely(const DisplayList& list, const QTransform& base, const QRect& area);

// A node's recorded drawing and what the last painted frame showed of it.
struct NodeDrawing {
    std::shared_ptr<const DisplayList> list;
    unsigned long version = 0;
    double scale = 0;
    std::vector<std::pair<const Node*, bool>> drawnNodes; // children and ghosts, and whether placed

    // Kept by the host that repaints only what changed.
    struct Placement {
        QTransform transform;
        QRectF clip;
        double opacity = 1;
        QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
        std::optional<QRectF> layerArea;
        bool operator==(const Placement&) const = default;
    };
    unsigned long paintedVersion = 0;
    Placement paintedPlacement;
    QRectF paintedBounds; // the node and its subtree, in scene points
};

// How a list sits in the scene while a frame is prepared.
struct ScenePlacement {
    NodeDrawing::Placement placement;
    static ScenePlacement scene(); // the root of the scene: untransformed, unclipped
    ScenePlacement inside(const PaintState& state) const;
};

// Re-records the nodes of a list that changed, recursively. With `damage`, also notes the painted
// bounds of every node and adds to `damage` (scene points) the old and new bounds of what changed.
QRectF prepare(const DisplayList& list, const ScenePlacement& at, double scale, QRectF* damage);

// Shared helpers of layers and bounds.
double layerMargin(const Painter::LayerEffects& effects); // points the effects spread beyond the bounds
QRectF unite(const QRectF& first, const QRectF& second);  // ignores empty rectangles

} // namespace tarvik::views::detail
