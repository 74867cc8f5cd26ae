#pragma once

#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikUI/Creation/TeamSummary.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

// The read-only sheet of a team chat that lists who is on the team: the team's name, a row per
// agent look it is given (in that order, whether or not the summary's agent ids name them) and a
// row per person of the summary. Only the close button acts.
struct TarvikTeamPanel {
    TarvikTeamSummary team;
    std::vector<TarvikAgentLook> looks;
    std::function<void()> onClose = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
