#pragma once

#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

// The sheet from which the person picks the next agent of their team: the built-in agents as a
// strip of small characters under a large portrait of the one in focus, then the choice of
// describing an agent of their own. It keeps only which choice is in focus.
struct TarvikNewAgentSheet {
    // Ids of the agents the owner counts as already added.
    std::set<std::string> added = {};
    std::function<void(const TarvikRosterEntry&)> onAdd = [](const TarvikRosterEntry&) {};
    std::function<void()> onCreate = [] {};
    std::function<void()> onClose = [] {};
    // The built-in agents offered, in order; the shared roster unless a caller gives its own.
    std::vector<TarvikRosterEntry> roster = TarvikAgentRoster::builtIn();

    // The look of the choice to describe an agent of one's own.
    static TarvikAgentLook yourLook();

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
