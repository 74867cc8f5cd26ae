#pragma once

#include "TarvikViews/DragAndDrop.hpp"
#include "TarvikViews/Internal/Graph/Node.hpp"

#include <memory>
#include <vector>

class QEvent;
class QMimeData;

namespace tarvik::views::detail {

class Graph;

// Follows one drag over a graph's drop destinations: which one is targeted, and where it lands.
class DropTracker {
public:
    // The drag moved to `point` carrying `items`; answers whether a destination there takes them.
    bool move(Graph& graph, Point point, const std::vector<DropItem>& items);
    // Drops at `point` and ends the drag; answers whether a destination took the items.
    bool drop(Graph& graph, Point point, const std::vector<DropItem>& items);
    // The drag left the scene or was cancelled.
    void exit();

private:
    void target(Node* node);

    std::weak_ptr<NodeObserver> m_target;
};

// The items a drag from another application carries: its file addresses, else its text.
std::vector<DropItem> dropItemsOf(const QMimeData& data);
// Follows a window's drag enter, move, leave and drop events; false for any other event.
bool handleOutsideDrag(Graph& graph, DropTracker& tracker, QEvent& event);

} // namespace tarvik::views::detail
