#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The specialist agents that ship with the system (six business, seven creative, six research and
// six marketing agents), followed by the independent reviewer. Immutable after its one-time
// initialisation, so every member may be read from any thread.
struct TarvikCatalogue {
    // The 25 catalogue agents in table order, then the reviewer: 26 definitions.
    static const std::vector<TarvikAgentDefinition>& all();
    // The definitions of `all` in `domain`, in the order of `all`.
    static std::vector<TarvikAgentDefinition> agents(TarvikDomain domain);
    // The first definition whose id equals `id` exactly (letter case included).
    static std::optional<TarvikAgentDefinition> agent(std::string_view id);
    // The ids of the agents that may work in the background; the reviewer is never among them.
    static const std::set<std::string, std::less<>>& backgroundCapable();
};
