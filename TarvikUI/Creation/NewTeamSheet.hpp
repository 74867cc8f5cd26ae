#pragma once

#include "TarvikUI/Creation/NewTeamModel.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <string>

// The sheet in which a person names a team, picks its agents, invites people by handle and copies
// the team's invite link. All its state is the model's; creating hands the summary to the owner
// and neither closes the sheet nor resets the model.
struct TarvikNewTeamSheet {
    std::shared_ptr<TarvikNewTeamModel> model;
    // Never shown; handed to `onCopyLink` as it is.
    std::string inviteLink;
    std::function<void(const TarvikTeamSummary&)> onCreate = [](const TarvikTeamSummary&) {};
    std::function<void(const std::string&)> onCopyLink = [](const std::string&) {};
    std::function<void()> onClose = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
