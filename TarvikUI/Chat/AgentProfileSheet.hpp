#pragma once

#include "TarvikUI/Chat/ChatMessage.hpp"
#include "TarvikUI/Chat/ChatPeer.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Who the other side of a chat is and what it has shared there: the agent's character with its
// presence (or the team's mark), its name, "@" and the name, a summary, then one tile per shared
// message in the order given, shaped by the message's preview device and captioned with its time.
// It neither filters nor sorts; closing is its only action.
struct TarvikAgentProfileSheet {
    TarvikChatPeer peer;
    std::string summary;
    std::vector<TarvikChatMessage> shared;
    std::function<void()> onClose = [] {};

    // Width divided by height of a shared message's tile: the device's frame, square without one.
    static double tileAspect(std::optional<TarvikPreviewDevice> preview);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
