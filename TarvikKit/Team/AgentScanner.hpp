#pragma once

#include "TarvikKit/Team/AgentConfig.hpp"
#include "TarvikKit/Team/SafetyReport.hpp"

// Looks through a team agent's configuration for signs that its brief tries to subvert the
// system: overriding instructions, grabs for permissions, hunts for secrets, hidden text,
// secrecy, destructive commands, impersonation, and capabilities that do not fit its role.
namespace TarvikAgentScanner {

TarvikSafetyReport scan(const TarvikAgentConfig& config);

} // namespace TarvikAgentScanner
