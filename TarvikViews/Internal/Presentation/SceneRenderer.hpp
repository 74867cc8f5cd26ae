#pragma once

#include "TarvikViews/Geometry.hpp"

#include <QImage>
#include <QPainter>

#include <tuple>
#include <vector>

namespace tarvik::views::detail {

class Graph;
class Node;

// Keeps an image of a scene up to date: each frame repaints only where drawing changed.
class SceneRenderer {
public:
    // Brings `image` up to date with the laid-out graph at `scale` pixels per point; returns the
    // rectangle repainted, in pixels. A new size, scale or set of presentations repaints everything.
    QRect render(Graph& graph, QImage& image, double scale);

    // Draws the whole scene onto any painter (the painter's transform maps points before `scale`).
    static void paint(Graph& graph, QPainter& painter, double scale);

private:
    using Presented = std::tuple<int, const Node*, Rect>;
    static std::vector<Presented> presentedLayers(Graph& graph);

    QSize m_size;
    double m_scale = 0;
    const Node* m_root = nullptr;
    std::vector<Presented> m_presented;
};

} // namespace tarvik::views::detail
