#pragma once

#include "TarvikViews/Forward.hpp"
#include "TarvikViews/View.hpp"

#include <memory>
#include <string>

// Forward-declared so that tests and screens which only lay out and query views do not parse Qt's
// headers; those that look at pixels include <QImage> themselves.
class QImage;
class QPainter;

namespace tarvik::views {

// Draws a view tree off screen at a given size (points) and scale (pixels per point).
class ImageHost {
public:
    ImageHost(View root, Size size, double scale = 1, EnvironmentValues environment = {});
    ~ImageHost();
    ImageHost(const ImageHost&) = delete;
    ImageHost& operator=(const ImageHost&) = delete;

    void setSize(Size size) { m_size = size; }
    void setScale(double scale) { m_scale = scale; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }

    // Brings the tree up to date (state changes, layout) without drawing.
    void update();
    // The size the tree asks for when offered any size, as a picture that fits its content is
    // drawn; zero before there is a tree.
    Size idealSize();
    QImage render();
    // Writes the rendered image as PNG; false when the file cannot be written.
    bool writePng(const std::string& path);

    detail::Graph& graph() { return *m_graph; }

protected:
    std::unique_ptr<detail::Graph> m_graph;
    std::unique_ptr<detail::SceneRenderer> m_renderer;
    Size m_size;
    double m_scale;
    std::unique_ptr<QImage> m_image;
};

// Draws a laid-out graph (its tree, then its sheets, popovers and alerts) onto a painter.
void paintGraph(detail::Graph& graph, QPainter& painter, double scale);

} // namespace tarvik::views
