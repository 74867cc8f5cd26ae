#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TarvikTask;
struct TarvikEvolutionEvent;

// What an agent's record of work shows, computed on demand and never stored.
struct TarvikReputation {
    // Approved tasks from which an agent is rated.
    static constexpr std::int64_t sampleFloor = 5;

    std::string agentID;
    std::int64_t tasksCompleted = 0;
    std::int64_t tasksApproved = 0;
    std::int64_t reviewsGiven = 0;
    std::int64_t reworks = 0;
    std::int64_t regressions = 0;

    bool isRated() const { return tasksApproved >= sampleFloor; }
    // None until the agent is rated; all three divide by the approved tasks.
    std::optional<double> firstPassRate() const;
    std::optional<double> reliability() const;
    std::optional<double> standing() const;

    friend bool operator==(const TarvikReputation&, const TarvikReputation&) = default;
};

namespace TarvikReputationCalculator {

TarvikReputation of(const std::string& agentID, const std::vector<TarvikTask>& tasks,
                    const std::vector<TarvikEvolutionEvent>& events);

} // namespace TarvikReputationCalculator
