#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>

// The limits of spawning agents for one piece of work.
struct TarvikSpawnBudget {
    std::int64_t maxDepth = 2;          // how deep in the tree of spawned agents a new one may sit
    std::int64_t maxAgents = 8;         // how many agents may work on the task at once
    std::int64_t maxChildren = 3;       // how many agents one agent may spawn
    std::int64_t maxNewDefinitions = 2; // how many new definitions may be invented for one piece of work

    static constexpr TarvikSpawnBudget standard() { return {}; }

    friend bool operator==(const TarvikSpawnBudget&, const TarvikSpawnBudget&) = default;
};

// All four keys are required integers.
template <>
struct tarvik::json::Coding<TarvikSpawnBudget> {
    static Value encode(const TarvikSpawnBudget& budget);
    static TarvikSpawnBudget decode(const Value& value, const Path& path);
};
