#pragma once

#include "TarvikUI/AgentCharacters/AgentLook.hpp"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The roster of hired members shown by the team views, with who of them is working.
class TarvikTeamModel {
public:
    // What the person configured for an agent they created on the team.
    struct AgentConfiguration {
        friend bool operator==(const AgentConfiguration&, const AgentConfiguration&) = default;
    };

    TarvikTeamModel(std::vector<TarvikAgentLook> members, std::set<std::string> working)
        : m_members(std::move(members)), m_working(std::move(working))
    {}

    const std::vector<TarvikAgentLook>& members() const { return m_members; }
    const std::set<std::string>& working() const { return m_working; }
    // The agents the person created, by id.
    const std::map<std::string, AgentConfiguration>& created() const { return m_created; }

private:
    std::vector<TarvikAgentLook> m_members;
    std::set<std::string> m_working;
    std::map<std::string, AgentConfiguration> m_created;
};
