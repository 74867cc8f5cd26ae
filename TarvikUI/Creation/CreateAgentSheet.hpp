#pragma once

#include "TarvikKit/Team/AgentConfig.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>

class TarvikCreateAgentModel;

// The sheet in which the person writes an agent of their own in two steps: the form (a name, what
// the agent is responsible for, and the role the text reads as), then the review of the agent
// drafted from it. All its state is the model's; the drafted configuration leaves through
// `onPermissions`.
struct TarvikCreateAgentSheet {
    std::shared_ptr<TarvikCreateAgentModel> model = nullptr;
    std::function<void(const TarvikAgentConfig&)> onPermissions = [](const TarvikAgentConfig&) {};
    std::function<void()> onClose = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
