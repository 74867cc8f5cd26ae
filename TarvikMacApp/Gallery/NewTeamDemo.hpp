#pragma once

#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

class TarvikMacModel;

// The gallery page of the new-team sheet over the roster: a team made there joins the roster's
// teams, and its invite link is registered with the backend when the person is signed in.
struct TarvikNewTeamDemo {
    static tarvik::views::View make(TarvikMacModel& model, std::function<void()> close);

    // The looks to choose from: the roster's members in roster order, or the built-in agents' looks
    // while the roster is empty.
    static std::vector<TarvikAgentLook> available(const TarvikMacModel& model);
};
