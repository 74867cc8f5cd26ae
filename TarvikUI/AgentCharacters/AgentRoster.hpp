#pragma once

#include "TarvikKit/Team/TeamAgent.hpp"
#include "TarvikUI/AgentCharacters/AgentLook.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One built-in agent: its look and the agent with the grant the roster gave it.
struct TarvikRosterEntry {
    TarvikAgentLook look;
    TarvikAgent agent;

    friend bool operator==(const TarvikRosterEntry&, const TarvikRosterEntry&) = default;
};

// The built-in agents. They are read from the agent characters' resources, which this build does
// not carry yet: until then the roster holds nobody and says so by finding no one.
struct TarvikAgentRoster {
    static const std::vector<TarvikRosterEntry>& entries();
    // The first entry whose agent's id is `id`.
    static std::optional<TarvikRosterEntry> entry(std::string_view id);
    // The handles of every built-in agent.
    static std::set<std::string> takenHandles();
};

// Looks for agents the person made.
struct TarvikAgentPalette {
    // The look of a person-made agent: id, name and role as given, the colours of the built-in
    // looks for the role once those exist (a grey set until then), and a blink and bob pace that
    // vary with the id and the name.
    static TarvikAgentLook custom(const std::string& id, const std::string& name, const std::string& handle,
                                  const std::string& role);
};
