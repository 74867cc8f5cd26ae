#pragma once

#include "TarvikKit/Team/AgentBrief.hpp"
#include "TarvikKit/Team/AgentIdentity.hpp"
#include "TarvikKit/Team/Capability.hpp"

#include <array>
#include <string>
#include <vector>

// What a team agent is: who, what it was asked to be, and the capabilities it asks for.
struct TarvikAgentConfig {
    TarvikAgentIdentity identity;
    TarvikAgentBrief brief;
    std::vector<TarvikCapability> requestedCapabilities;

    const std::string& id() const { return identity.id; }

    // A catalogue agent of the role: handle from the id, the role's personality pair, and the
    // capabilities the role's standard grant gives with or without approval.
    static TarvikAgentConfig builtIn(TarvikAgentRole role, std::string id, std::string name);

    friend bool operator==(const TarvikAgentConfig&, const TarvikAgentConfig&) = default;
};

// Every role but `custom`, in declaration order.
inline constexpr std::array<TarvikAgentRole, 7> builtInRoles{
    TarvikAgentRole::designer, TarvikAgentRole::architect, TarvikAgentRole::engineer, TarvikAgentRole::researcher,
    TarvikAgentRole::qa,       TarvikAgentRole::security,  TarvikAgentRole::product,
};

template <>
struct tarvik::json::Coding<TarvikAgentConfig> {
    static Value encode(const TarvikAgentConfig& value);
    static TarvikAgentConfig decode(const Value& value, const Path& path);
};
