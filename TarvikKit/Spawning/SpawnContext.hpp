#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Agent/CapabilityGrant.hpp"
#include "TarvikKit/Agent/ModelChoice.hpp"
#include "TarvikKit/Kernel/AgentInstance.hpp"
#include "TarvikKit/Spawning/SpawnBudget.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// Everything a spawn decision looks at; the caller counts, the decision only compares.
struct TarvikSpawnContext {
    std::map<std::string, TarvikAgentDefinition> registry; // the definitions already available, by id
    std::int64_t liveAgents = 0;                           // agents working on the task now
    std::int64_t newDefinitions = 0;                       // definitions already invented for this work
    std::optional<TarvikAgentInstance> parent;             // the asking agent; only its depth is read
    TarvikCapabilityGrant parentGrant;                     // what the asking agent may do
    std::int64_t parentChildren = 0;                       // agents the asking agent has spawned
    TarvikModelChoice model;                               // the model a created agent runs on
    TarvikSpawnBudget budget;
};
