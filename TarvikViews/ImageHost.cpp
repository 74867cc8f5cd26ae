#include "TarvikViews/ImageHost.hpp"

#include "TarvikViews/Internal/Graph.hpp"
#include "TarvikViews/Internal/Painter.hpp"
#include "TarvikViews/Internal/Sheets.hpp"

namespace tarvik::views {

namespace {
EnvironmentValues withScale(EnvironmentValues env, double scale) { return env.with<DisplayScaleKey>(scale); }
} // namespace

ImageHost::ImageHost(View root, Size size, double scale, EnvironmentValues environment)
    : m_graph(std::make_unique<detail::Graph>(std::move(root), withScale(std::move(environment), scale))),
      m_size(size), m_scale(scale) {}

ImageHost::~ImageHost() = default;

void ImageHost::update() {
    if (m_graph->environment().get<DisplayScaleKey>() != m_scale) m_graph->setEnvironment(withScale(m_graph->environment(), m_scale));
    for (int i = 0; i < 8; ++i) {
        m_graph->runPending();
        m_graph->update();
        m_graph->layout(m_size);
        if (!m_graph->needsUpdate()) break;
    }
}

QImage ImageHost::render() {
    update();
    QSize pixels(int(std::ceil(m_size.width * m_scale)), int(std::ceil(m_size.height * m_scale)));
    // The last image is reused when no one holds it any more, which saves an allocation per frame.
    if (m_image.size() != pixels || m_image.isDetached() == false) m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    paintGraph(*m_graph, painter, m_scale);
    painter.end();
    return m_image;
}

bool ImageHost::writePng(const std::string& path) { return render().save(QString::fromStdString(path), "PNG"); }

void paintGraph(detail::Graph& graph, QPainter& painter, double scale) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    detail::Painter p(painter, scale);
    if (graph.root()) p.drawNode(*graph.root());
    bool dark = graph.environment().get<ColorSchemeKey>() == ColorScheme::dark;
    for (auto& presentation : graph.presentations()) {
        if (presentation.content) detail::drawPresentation(p, presentation, graph.size(), dark);
    }
}

} // namespace tarvik::views
