/*
 * Records the laid-out tree and its presentations into a fresh display list, then replays that
 * list onto an image or a painter. The image path compares size, scale, root and presentation
 * layers with those of the previous call, and when they match it repaints only the damage that
 * prepare reports. The painter path is static, keeps nothing between calls and draws the whole
 * scene.
 */
#include "TarvikViews/Internal/Presentation/SceneRenderer.hpp"

#include "TarvikViews/Internal/Drawing/DisplayList.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Presentation/Sheets.hpp"

namespace tarvik::views::detail {

namespace {

// The tree, then its sheets, popovers and alerts, each on its surface.
void recordScene(Graph& graph, DisplayList& scene, double scale)
{
    Painter painter(scene, scale);
    if (graph.root())
        painter.drawNode(*graph.root());
    for (auto& presentation : graph.presentations()) {
        if (presentation.content)
            drawPresentation(painter, presentation, graph.size());
    }
}

} // namespace

std::vector<SceneRenderer::Presented> SceneRenderer::presentedLayers(Graph& graph)
{
    std::vector<Presented> out;
    for (auto& presentation : graph.presentations())
        out.emplace_back(int(presentation.kind), presentation.content, presentation.frame);
    return out;
}

QRect SceneRenderer::render(Graph& graph, QImage& image, double scale)
{
    DisplayList scene;
    recordScene(graph, scene, scale);
    QRectF damage;
    prepare(scene, ScenePlacement::scene(), scale, &damage);
    auto presented = presentedLayers(graph);
    // The root is compared by address. On a new renderer m_size is invalid and m_scale is 0, so
    // the first real image is painted in full.
    bool full = image.size() != m_size || scale != m_scale || graph.root() != m_root || presented != m_presented;
    m_size = image.size();
    m_scale = scale;
    m_root = graph.root();
    m_presented = std::move(presented);

    if (!full && damage.isEmpty())
        return {};
    QRect canvas = image.rect();
    // Two pixels around the damage take in antialiased edges.
    QRect dirty = full ? canvas
                       : QTransform::fromScale(scale, scale)
                             .mapRect(damage)
                             .toAlignedRect()
                             .adjusted(-2, -2, 2, 2)
                             .intersected(canvas);
    if (dirty.isEmpty())
        return {};
    QPainter painter(&image);
    ReplayEntry entry;
    entry.base = QTransform::fromScale(scale, scale);
    // A scene under an opaque background paints every pixel itself: clearing first would only
    // write the whole area twice.
    if (!coversOpaquely(scene, entry.base, dirty)) {
        // Source mode is needed because blending a transparent colour over the old pixels would
        // leave them unchanged.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(dirty, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    entry.deviceClip = dirty;
    // The cull area is in points and reaches two pixels beyond dirty. At scale 2, damage of 20 by
    // 20 points at (10, 10) gives a dirty rectangle of 44 by 44 pixels at (18, 18) and a cull of
    // 24 by 24 points at (8, 8).
    std::optional<QRectF> cull;
    if (!full)
        cull = QTransform::fromScale(1 / scale, 1 / scale).mapRect(QRectF(dirty.adjusted(-2, -2, 2, 2)));
    replay(scene, ReplayTarget{painter, scale, canvas, cull}, entry);
    return dirty;
}

void SceneRenderer::paint(Graph& graph, QPainter& painter, double scale)
{
    DisplayList scene;
    recordScene(graph, scene, scale);
    prepare(scene, ScenePlacement::scene(), scale, nullptr);
    painter.save();
    ReplayEntry entry = ReplayEntry::of(painter);
    // The left factor applies first: points are scaled, then go through the painter's own
    // transform.
    entry.base = QTransform::fromScale(scale, scale) * entry.base;
    QPaintDevice* device = painter.device();
    replay(scene, ReplayTarget{painter, scale, QRect(0, 0, device->width(), device->height()), std::nullopt}, entry);
    painter.restore();
}

} // namespace tarvik::views::detail
