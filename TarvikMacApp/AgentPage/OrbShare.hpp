#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"

#include <optional>
#include <string>

// Agent share links. Interface only until share links are built: no link yields an agent.
struct TarvikOrbShare {
    // The agent a share link carries, in its shareable form; none when it carries no readable agent.
    static std::optional<TarvikAgentDefinition> agent(const std::string&) { return std::nullopt; }
};
