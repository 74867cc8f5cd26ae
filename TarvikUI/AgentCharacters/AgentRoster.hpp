#pragma once

#include "TarvikKit/Team/TeamAgent.hpp"
#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One built-in agent: its look and the team agent made from the look and its brief.
struct TarvikRosterEntry {
    TarvikAgentLook look;
    TarvikAgent agent;

    const std::string& id() const { return agent.config.identity.id; }
    const std::string& handle() const { return agent.config.identity.handle; }
    const std::string& summary() const { return agent.config.identity.summary; }

    friend bool operator==(const TarvikRosterEntry&, const TarvikRosterEntry&) = default;
};

// The built-in agents: every built-in look of the palette that has a brief in "AgentBriefs" and a
// team role, in palette order, each scanned and verified like an agent the person writes. Read on
// first use, once per process.
struct TarvikAgentRoster {
    static const std::vector<TarvikRosterEntry>& builtIn();
    // The first entry whose agent's id is `id`.
    static std::optional<TarvikRosterEntry> entry(std::string_view id);
    // The first entry whose look has the role `role`.
    static std::optional<TarvikRosterEntry> entryForRole(std::string_view role);
    // The handles of every built-in agent, worked out anew on each call.
    static std::set<std::string> takenHandles();

    // The roster the briefs of `bundle` make with `looks`; nothing when the briefs do not read whole.
    static std::vector<TarvikRosterEntry> build(const TarvikUIBundle& bundle, const TarvikAgentLooks& looks);
};
