#pragma once

#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikKit/Team/TeamAgent.hpp"
#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Creation/TeamSummary.hpp"
#include "TarvikViews/Observation.hpp"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The roster behind the phone-style team page: the built-in agents hired from the roster and the
// agents the person made, the grant of each, who of them is working, and the team the page is
// narrowed to. Lives on the main thread; each field notifies the views that read it.
class TarvikTeamModel {
public:
    TarvikTeamModel(std::vector<TarvikAgentLook> members, std::set<std::string> working);
    TarvikTeamModel(const TarvikTeamModel&) = delete;
    TarvikTeamModel& operator=(const TarvikTeamModel&) = delete;

    // The looks of the roster's agents in roster order; a look's id is the agent's id.
    tarvik::views::Tracked<std::vector<TarvikAgentLook>> members;
    // The configurations of the agents the person made.
    tarvik::views::Tracked<std::map<std::string, TarvikAgentConfig>> created;
    tarvik::views::Tracked<std::map<std::string, TarvikAgentGrant>> grants;
    // May name agents that are not members.
    tarvik::views::Tracked<std::set<std::string>> working;
    tarvik::views::Tracked<std::optional<TarvikTeamSummary>> focus;
    // Kept for the page; the model itself never reads them.
    tarvik::views::Tracked<std::vector<TarvikTeamSummary>> teams;
    // Run after `toggle` and `toggleAll`.
    std::function<void()> onWorkingChanged;

    // The focused team's members in member order, or every member.
    std::vector<TarvikAgentLook> visibleMembers() const;
    bool allWorking() const;
    bool isWorking(const std::string& id) const;
    // The members that are not the person's own, in member order.
    std::vector<std::string> hiredIDs() const;
    std::set<std::string> takenHandles() const;

    void toggle(const std::string& id);
    void toggleAll();
    // Rebuilds the roster: the hired built-in agents in the order given, then the person's own in
    // id order. Each of the person's own keeps its grant: the one in `ownGrants`, else the one the
    // model holds for it, and only for an agent whose grant is known nowhere the standard grant of
    // its role.
    void restore(const std::vector<std::string>& hired, const std::map<std::string, TarvikAgentConfig>& created,
                 const std::map<std::string, TarvikAgentGrant>& ownGrants = {});
    void hire(const TarvikRosterEntry& entry);
    // Adds an agent the person made, with the grant given or the standard grant of its role.
    void add(const TarvikAgentConfig& config, const std::optional<TarvikAgentGrant>& grant = std::nullopt);
    void dismiss(const std::string& id);
    void remove(const std::string& id);

private:
    bool isMember(const std::string& id) const;
    static TarvikAgentLook lookOf(const std::string& id, const TarvikAgentConfig& config);
};
