#pragma once

#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

// The page for making things: a headline, a sideways rail of one card per tool kind and the past
// chats that used a tool. It keeps only where its rail of tools is scrolled to; every press goes
// back to its owner.
struct TarvikDesignScreen {
    // Listed in this order.
    std::vector<TarvikHistoryEntry> toolChats;
    std::function<void()> onBack = [] {};
    std::function<void(TarvikTool)> onPick = [](TarvikTool) {};
    std::function<void(const TarvikHistoryEntry&)> onOpenChat = [](const TarvikHistoryEntry&) {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    tarvik::views::View headline(tarvik::views::ViewContext& context) const;
    tarvik::views::View toolRail(tarvik::views::ViewContext& context) const;
    tarvik::views::View card(tarvik::views::ViewContext& context, TarvikTool tool) const;
    tarvik::views::View chatsSection(tarvik::views::ViewContext& context) const;
    tarvik::views::View sectionLabel(tarvik::views::ViewContext& context, const std::string& key) const;
};
