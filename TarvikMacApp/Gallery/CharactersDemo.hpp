#pragma once

#include "TarvikUI/Chat/ChatPeer.hpp"
#include "TarvikUI/Team/SystemState.hpp"
#include "TarvikViews/View.hpp"

#include <set>
#include <string>
#include <vector>

class TarvikMacModel;

// The gallery page of agent characters: every shipped look animated at each detail level with its
// roster entry, a look made live from a typed name and a chosen role, and the person's own chat
// peers with the central model's working agents shown busy.
struct TarvikCharactersDemo {
    static tarvik::views::View make(TarvikMacModel& model);

    // One peer per hired and own agent of `state` and one per team, in that order, each with the
    // time of its chat's last message; busy while `working` holds its id, online otherwise (this
    // computer has no presence service, so nobody shows offline).
    static std::vector<TarvikChatPeer> peers(const TarvikSystemState& state, const std::set<std::string>& working);
};
