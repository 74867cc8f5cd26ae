#pragma once

#include "TarvikKit/Agent/CapabilityGrant.hpp"
#include "TarvikKit/Team/Capability.hpp"

#include <string_view>
#include <vector>

class TarvikAgentGrant;

// Derives the runtime's eight-flag grant from a team agent's grant, which is the authoritative
// one. Only a permission of exactly `allowed` counts.
namespace TarvikGrantBridge {

TarvikCapabilityGrant capabilities(const TarvikAgentGrant& grant);
// The team capabilities still waiting for the person's approval, in capability order.
std::vector<TarvikCapability> awaitingApproval(const TarvikAgentGrant& grant);

} // namespace TarvikGrantBridge

// Which of two overlapping models is the authoritative one.
namespace TarvikCanonDebt {

inline constexpr std::string_view teams = "TarvikTeam wins; TarvikOrbTeam becomes a view of it";
inline constexpr std::string_view grants = "TarvikAgentGrant wins; TarvikCapabilityGrant is derived";
inline constexpr std::string_view agentName = "TarvikUI.TarvikAgent is a provider client, to be renamed";

} // namespace TarvikCanonDebt
