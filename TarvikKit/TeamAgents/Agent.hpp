#pragma once

#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikKit/Team/AgentRole.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <string>

// A team agent's identity. Only what the team roster and its state document read is here yet;
// the brief, the requested capabilities and the safety findings come with the team-agent records.
struct TarvikAgentIdentity {
    std::string id;
    std::string name;
    std::string handle;
    TarvikAgentRole role = TarvikAgentRole::custom;

    friend bool operator==(const TarvikAgentIdentity&, const TarvikAgentIdentity&) = default;
};

// What a team agent is; it takes its id from its identity.
struct TarvikAgentConfig {
    TarvikAgentIdentity identity;

    friend bool operator==(const TarvikAgentConfig&, const TarvikAgentConfig&) = default;
};

// A working team agent: its configuration and the permission it holds for each team capability.
struct TarvikAgent {
    TarvikAgentConfig config;
    TarvikAgentGrant grant;

    friend bool operator==(const TarvikAgent&, const TarvikAgent&) = default;
};

template <>
struct tarvik::json::Coding<TarvikAgentIdentity> {
    static Value encode(const TarvikAgentIdentity& identity);
    static TarvikAgentIdentity decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikAgentConfig> {
    static Value encode(const TarvikAgentConfig& config);
    static TarvikAgentConfig decode(const Value& value, const Path& path);
};
