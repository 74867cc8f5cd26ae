#pragma once

#include "TarvikKit/Agent/CapabilityGrant.hpp"
#include "TarvikKit/Forward.hpp"
#include "TarvikKit/Spawning/SpawnDecision.hpp"

#include <optional>
#include <string>
#include <string_view>

// Decides whether a missing specialist is handed to an existing definition, asked about, refused
// or created on the spot with a grant narrowed to its creator's. Registers and starts nothing.
namespace TarvikDynamicAgents {

TarvikSpawnDecision decide(std::string_view request, std::string_view needed, bool canFinishWithout,
                           const TarvikSpawnContext& in);

// The refusal of the first exhausted limit (depth, agents, children, new definitions), or nothing.
std::optional<std::string> budgetRefusal(const TarvikSpawnContext& context);

// What a specialist of this kind asks for: researchers read and browse, reviewers and security
// specialists only read, everyone else reads, writes and runs commands.
TarvikCapabilityGrant grant(std::string_view forSpecialism);

// "data migration" gives "Data Migration Specialist".
std::string name(std::string_view forSpecialism);

} // namespace TarvikDynamicAgents
