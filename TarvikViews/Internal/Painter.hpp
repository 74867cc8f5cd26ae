#pragma once

#include "TarvikViews/Internal/Node.hpp"
#include "TarvikViews/Path.hpp"
#include "TarvikViews/ShapeStyle.hpp"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace tarvik::views::detail {

QColor toQColor(const Color& c);
QPainterPath toQPath(const Path& path);
QPen toQPen(const StrokeStyle& stroke, const QBrush& brush);
QPainter::CompositionMode toComposition(BlendMode mode);
// The font a description stands for, loaded from the bundled families.
QFont toQFont(const Font& font);
// Resolves a style against the environment's foreground (the primary colour when unset).
ShapeStyle resolveStyle(const ShapeStyle& style, const EnvironmentValues& env);
QBrush toBrush(const ShapeStyle& style, const EnvironmentValues& env, const Rect& bounds);

// Draws laid-out nodes onto a QPainter whose device is `scale` pixels per point.
class Painter {
public:
    Painter(QPainter& painter, double scale);

    QPainter& qt() { return m_painter; }
    double scale() const { return m_scale; }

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
    QPainter& m_painter;
    double m_scale;
};

// Gaussian-like blur of an image in place (three box passes), radius in pixels.
void blurImage(QImage& image, double radius);

} // namespace tarvik::views::detail
