/*
 * Reads the files or text out of a Qt drag and passes its moves, exit and drop to a DropTracker,
 * whose answer decides whether the proposed action is accepted. The returned flag only says the
 * event was one of the four drag kinds; a refused drag gives true as well.
 */
#include "TarvikViews/Internal/DragAndDrop.hpp"
#include "TarvikViews/Internal/Graph.hpp"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace tarvik::views::detail {

std::vector<DropItem> dropItemsOf(const QMimeData& data)
{
    std::vector<DropItem> items;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            items.push_back({DropContentType::fileURL, url.toString(QUrl::FullyEncoded).toStdString()});
    }
    // Text counts only when no local file was found: a dragged file that also carries text gives
    // file items alone.
    if (items.empty() && data.hasText())
        items.push_back({DropContentType::text, data.text().toStdString()});
    return items;
}

bool handleOutsideDrag(Graph& graph, DropTracker& tracker, QEvent& event)
{
    switch (event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto& move = static_cast<QDragMoveEvent&>(event);
        const QPointF at = move.position();
        if (tracker.move(graph, {at.x(), at.y()}, dropItemsOf(*move.mimeData())))
            move.acceptProposedAction();
        else
            move.ignore();
        return true;
    }
    case QEvent::DragLeave: tracker.exit(); return true;
    case QEvent::Drop: {
        auto& drop = static_cast<QDropEvent&>(event);
        const QPointF at = drop.position();
        if (tracker.drop(graph, {at.x(), at.y()}, dropItemsOf(*drop.mimeData())))
            drop.acceptProposedAction();
        else
            drop.ignore();
        return true;
    }
    default: return false;
    }
}

} // namespace tarvik::views::detail
