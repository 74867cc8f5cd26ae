/*
 * Lays out a view tree and draws it into an image held in memory. Measuring and rendering both
 * start with update(), so callers need not call it first. The scale is kept here and in the
 * graph's environment, and update() copies it down when they differ.
 */
#include "TarvikViews/ImageHost.hpp"

#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/Internal/Presentation/SceneRenderer.hpp"

#include <QImage>

#include <stdexcept>

namespace tarvik::views {

namespace {
EnvironmentValues withScale(EnvironmentValues env, double scale)
{
    return env.with<DisplayScaleKey>(scale);
}
} // namespace

ImageHost::ImageHost(View root, Size size, double scale, EnvironmentValues environment)
    : m_graph(std::make_unique<detail::Graph>(std::move(root), withScale(std::move(environment), scale))),
      m_renderer(std::make_unique<detail::SceneRenderer>()),
      m_size(size),
      m_scale(scale)
{}

ImageHost::~ImageHost() = default;

void ImageHost::update()
{
    if (m_graph->environment().get<DisplayScaleKey>() != m_scale)
        m_graph->setEnvironment(withScale(m_graph->environment(), m_scale));
    // Layout may itself ask for another update, so the passes repeat until the graph is settled;
    // the limit of eight ends the loop for a tree that keeps changing.
    for (int i = 0; i < 8; ++i) {
        m_graph->runPending();
        m_graph->update();
        m_graph->layout(m_size);
        if (!m_graph->needsUpdate())
            break;
    }
    // Checked after the last pass, and only the first name is reported.
    if (auto unknown = m_graph->takeUnknownSymbols(); !unknown.empty())
        throw std::invalid_argument("no symbol is named \"" + unknown.front() + "\"");
}

Size ImageHost::idealSize()
{
    update();
    return m_graph->root() ? m_graph->root()->sizeThatFits(ProposedSize{}) : Size{};
}

QImage ImageHost::render()
{
    update();
    // Rounded up so that a partial pixel is kept: 10.5 points at scale 1 need 11 pixels.
    QSize pixels(int(std::ceil(m_size.width * m_scale)), int(std::ceil(m_size.height * m_scale)));
    if (!m_image || m_image->size() != pixels)
        m_image = std::make_unique<QImage>(pixels, QImage::Format_ARGB32_Premultiplied);
    // Only what changed since the last frame is repainted; an image still held by a caller is copied first.
    m_renderer->render(*m_graph, *m_image, m_scale);
    return *m_image;
}

bool ImageHost::writePng(const std::string& path)
{
    return render().save(QString::fromStdString(path), "PNG");
}

void paintGraph(detail::Graph& graph, QPainter& painter, double scale)
{
    detail::SceneRenderer::paint(graph, painter, scale);
}

} // namespace tarvik::views
