#pragma once

#include "TarvikUI/Chat/ChatPeer.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

// The list of the person's chats with agents and teams: a close button, a heading and one row per
// peer in the order given (face, name, time and text of the last message, unread count). A tap on
// a row asks the owner to open that chat; the close button asks it to leave. It holds no state and
// never sorts, groups or filters; rows are built only as they scroll into view.
struct TarvikMessengerScreen {
    std::vector<TarvikChatPeer> peers;
    std::function<void(const TarvikChatPeer&)> onOpen = [](const TarvikChatPeer&) {};
    std::function<void()> onBack = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
