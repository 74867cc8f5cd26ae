#pragma once

#include "TarvikKit/Team/AgentConfig.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <set>
#include <string>

class TarvikCreateAgentModel;
class TarvikMacModel;

// The gallery pages that add agents to the person's team over the central model: picking a
// built-in agent (or going on to write one), writing an agent, and setting its grant. Every change
// joins the roster and is saved at once.
struct TarvikAgentCreationDemo {
    enum class Start { newAgent, createAgent };

    static tarvik::views::View make(TarvikMacModel& model, Start start, std::function<void()> close);

    // The agents the desktop and the roster already count as on the team.
    static std::set<std::string> added(const TarvikMacModel& model);
    // Hires the built-in agent on the desktop and in the roster, and saves the roster.
    static void add(TarvikMacModel& model, const TarvikRosterEntry& entry);
    // A model for writing an agent whose handle is clear of every handle the roster holds.
    static std::shared_ptr<TarvikCreateAgentModel> creationModel(const TarvikMacModel& model);
    // Puts the written agent on the roster with the grant the person set, and saves the roster.
    static void keep(TarvikMacModel& model, const TarvikAgentConfig& config, const TarvikAgentGrant& grant);
};
