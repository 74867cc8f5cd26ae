#pragma once

#include "TarvikKit/Team/AgentQueue.hpp"
#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <string>

class TarvikTeamModel;

// The phone-style team page: the roster's visible agents as cards that start and stop their work,
// a field that hands a question to the host, and the team's queue of tasks. It stores nothing; its
// only effects are toggles on the roster and the host's actions.
struct TarvikTeamScreen {
    std::shared_ptr<TarvikTeamModel> model;
    TarvikAgentQueue queue;
    std::function<void()> onBack = [] {};
    std::function<void(const TarvikAgentLook&)> onOpen = [](const TarvikAgentLook&) {};
    std::function<void()> onCreate = [] {};
    // Called with the question exactly as typed.
    std::function<void(const std::string&)> onAsk = [](const std::string&) {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
