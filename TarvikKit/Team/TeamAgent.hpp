#pragma once

#include "TarvikKit/Team/AgentConfig.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikKit/Team/SafetyReport.hpp"

// A working team agent: its configuration, what it was granted, what the safety scan found, and
// whether the configuration passed verification.
struct TarvikAgent {
    TarvikAgentConfig config;
    TarvikAgentGrant grant;
    TarvikSafetyReport safety;
    bool verified = false;

    const std::string& id() const { return config.identity.id; }
    const TarvikAgentIdentity& identity() const { return config.identity; }

    friend bool operator==(const TarvikAgent&, const TarvikAgent&) = default;
};
