/*
 * Turns drags coming from other programs into the items the view graph's drop tracker understands,
 * and answers Qt with the tracker's verdict. Enter and move events ask whether the point would
 * take the items, a drop delivers them, and a leave ends the tracking.
 */
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Input/DragAndDrop.hpp"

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
    // Text counts only when no local file was found: a dragged web link that also carries text
    // arrives as one text item.
    if (items.empty() && data.hasText())
        items.push_back({DropContentType::text, data.text().toStdString()});
    return items;
}

bool handleOutsideDrag(Graph& graph, DropTracker& tracker, QEvent& event)
{
    switch (event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Enter and move events are drop events that have not been released yet.
        auto& drop = static_cast<QDropEvent&>(event);
        const Point at{drop.position().x(), drop.position().y()};
        const std::vector<DropItem> items = dropItemsOf(*drop.mimeData());
        const bool taken = event.type() == QEvent::Drop ? tracker.drop(graph, at, items)
                                                        : tracker.move(graph, at, items);
        if (taken)
            drop.acceptProposedAction();
        else
            drop.ignore();
        // True means the event was a drag event and has been dealt with, even when the drop was
        // refused.
        return true;
    }
    case QEvent::DragLeave: tracker.exit(); return true;
    default: return false;
    }
}

} // namespace tarvik::views::detail
