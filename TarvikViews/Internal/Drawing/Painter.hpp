#pragma once

#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/Path.hpp"
#include "TarvikViews/ShapeStyle.hpp"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <functional>
#include <memory>

namespace tarvik::views::detail {

QColor toQColor(const Color& color);
QPainterPath toQPath(const Path& path);
QPen toQPen(const StrokeStyle& stroke, const QBrush& brush);
QPainter::CompositionMode toComposition(BlendMode mode);
// The font a description stands for, loaded from the bundled families.
QFont toQFont(const Font& font);
// Resolves a style against the environment's foreground (the primary colour when unset).
ShapeStyle resolveStyle(const ShapeStyle& style, const EnvironmentValues& env);
QBrush toBrush(const ShapeStyle& style, const EnvironmentValues& env, const Rect& bounds);

struct DisplayList;
class Recorder;

// What a primitive's draw() draws with. Drawing made through qt() and the calls below is recorded
// into the node's display list, in points; the host replays the lists at its scale and repaints
// only what changed.
class Painter {
public:
    // Draws straight onto `painter`, whose device is `scale` pixels per point.
    Painter(QPainter& painter, double scale);
    // Records into `list`; `initial` is the transform drawing starts with.
    Painter(DisplayList& list, double scale, const QTransform& initial = {});
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    QPainter& qt() { return *m_painter; }
    double scale() const { return m_scale; }

    // Glyphs picked by index rather than shaped from text. Recorded as the run itself, so that
    // replaying rasterises the glyphs as fonts are rasterised, not their filled outlines.
    void drawGlyphRun(QPointF position, const QGlyphRun& run);

    void drawNode(Node& node);
    void drawChildren(Node& node);
    // The rectangle a node is shown in this frame (animating frames move towards their layout).
    Rect presented(Node& node);

    // Draws `content` into an offscreen layer and composites it with the given effects.
    struct LayerEffects {
        double opacity = 1;
        BlendMode blendMode = BlendMode::normal;
        double blur = 0;
        bool blurOpaque = false;
        std::optional<Color> shadowColor;
        double shadowRadius = 0;
        double shadowX = 0;
        double shadowY = 0;
        const std::function<void(Painter&)>* mask = nullptr;
        Rect bounds; // what the content covers, in points; the layer is no larger than needed
    };
    void layer(const LayerEffects& effects, const std::function<void(Painter&)>& content);

private:
    // Records `draw` and replays it at once onto the painter this one draws straight onto.
    void drawNow(const std::function<void(Painter&)>& draw);

    std::unique_ptr<Recorder> m_recorder;
    QPainter* m_painter;
    double m_scale;
};

// Gaussian-like blur of an image in place (three box passes), radius in pixels.
void blurImage(QImage& image, double radius);
// The shadow `layer` casts: its coverage in `colour`, blurred as `blurImage` blurs.
QImage shadowImage(const QImage& layer, const QColor& colour, double radius);

} // namespace tarvik::views::detail
