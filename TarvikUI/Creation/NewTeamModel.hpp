#pragma once

#include "TarvikKit/Team/Handle.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikUI/Creation/TeamSummary.hpp"
#include "TarvikViews/Observation.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

// What the new-team sheet edits while a person puts a team together: its name, the agents chosen
// from the looks the owner offers, and the people invited by handle. Stores nothing and asks no
// service; main thread only.
class TarvikNewTeamModel {
public:
    explicit TarvikNewTeamModel(std::vector<TarvikAgentLook> available);
    TarvikNewTeamModel(const TarvikNewTeamModel&) = delete;
    TarvikNewTeamModel& operator=(const TarvikNewTeamModel&) = delete;

    const tarvik::Uuid& id() const { return m_id; }

    tarvik::views::Tracked<std::string> name;
    tarvik::views::Tracked<std::string> search;
    tarvik::views::Tracked<std::set<std::string>> selectedAgents;
    // Normalised handles, in the order they were added.
    tarvik::views::Tracked<std::vector<std::string>> people;
    tarvik::views::Tracked<std::string> personField;
    // Why the last handle offered was refused; cleared only by a successful add.
    tarvik::views::Tracked<std::optional<TarvikHandle::Problem>> personProblem;
    tarvik::views::Tracked<std::vector<TarvikAgentLook>> available;

    // The looks whose name, else id, holds the trimmed, lower-cased search, in offered order.
    std::vector<TarvikAgentLook> matching() const;
    // A name that is more than spaces and tabs; neither agents nor people are needed.
    bool canCreate() const;
    void toggle(const std::string& agentID);
    // Invites the handle in the person field. Only handles already invited count as taken here:
    // `taken` is accepted for callers that know others, and not consulted.
    void addPerson(const std::set<std::string>& taken = {});
    void removePerson(const std::string& handle);
    // The team as it stands, under a fresh id on every call.
    TarvikTeamSummary team() const;

private:
    tarvik::Uuid m_id = tarvik::Uuid::random();
};
