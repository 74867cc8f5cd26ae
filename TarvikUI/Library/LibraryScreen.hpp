#pragma once

#include "TarvikUI/Library/Library.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

// The made-things library in full: a title, filter chips by tool kind, a two-column grid of tool
// plates (or what to do when nothing shows) and a search bar at the bottom. A tile hands its item
// to the owner; its context menu deletes it from the store at once. The screen itself keeps only
// the chosen filter and the search text.
class TarvikLibraryScreen {
public:
    // The store is the owner's and must outlive the screen; a temporary store is refused.
    TarvikLibraryScreen(TarvikLibraryStore& store, std::function<void()> onMenu,
                        std::function<void(const TarvikLibraryItem&)> onOpen);
    TarvikLibraryScreen(TarvikLibraryStore&& store, std::function<void()> onMenu,
                        std::function<void(const TarvikLibraryItem&)> onOpen) = delete;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    tarvik::views::View grid(tarvik::views::ViewContext& context, const std::vector<TarvikLibraryItem>& shown) const;
    tarvik::views::View emptyState(tarvik::views::ViewContext& context, bool searching) const;
    tarvik::views::View unreadNotice(tarvik::views::ViewContext& context) const;
    tarvik::views::View searchBar(tarvik::views::ViewContext& context,
                                  tarvik::views::Binding<std::string> query) const;

    TarvikLibraryStore* m_store;
    std::function<void()> m_onMenu;
    std::function<void(const TarvikLibraryItem&)> m_onOpen;
};
