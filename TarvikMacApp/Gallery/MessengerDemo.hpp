#pragma once

#include "TarvikUI/Chat/ChatPeer.hpp"
#include "TarvikUI/Team/SystemState.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

class TarvikMacModel;

// The gallery page of the messenger over the system state document: one row per chat kept there and
// per roster agent or team without one, newest chat first. A row opens that chat in its own window;
// the close button closes the messenger's window.
struct TarvikMessengerDemo {
    static tarvik::views::View make(TarvikMacModel& model, std::function<void()> close);

    // The rows: the roster's hired and own agents and its teams, then every other chat of `state`,
    // ordered by their chats' last messages, newest first (the ones without a message keep roster
    // order after them). Nothing counts reads here, so nothing is unread; an agent that `working`
    // holds is busy, every other one online (this computer has no presence service).
    static std::vector<TarvikChatPeer> peers(const TarvikSystemState& state, const std::set<std::string>& working);
};
