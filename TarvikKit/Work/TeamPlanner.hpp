#pragma once

#include "TarvikKit/Work/TeamRun.hpp"

#include <cstdint>
#include <vector>

struct TarvikAgentDefinition;

namespace tarvik {
class Clock;
}

// Splits one unit of work among a team by role: a subtask per worker, and per reviewer a check
// that waits for every worker. The leader gets none.
namespace TarvikTeamPlanner {

// Known agents supply a worker's area and, where the member says nothing, its title and part;
// when an id stands twice among them the first definition counts.
std::vector<TarvikTeamRun::Assignment> assign(const TarvikWorkItem& work, const TarvikTeam& team,
                                              const std::vector<TarvikAgentDefinition>& knowing,
                                              const tarvik::Clock& clock);
std::vector<TarvikTeamRun::Assignment> assign(const TarvikWorkItem& work, const TarvikTeam& team,
                                              const std::vector<TarvikAgentDefinition>& knowing);

// Waves of at most `concurrency` assignments that wait for nothing, then one wave of all that wait.
std::vector<std::vector<TarvikTeamRun::Assignment>> waves(const std::vector<TarvikTeamRun::Assignment>& assignments,
                                                          std::int64_t concurrency);

} // namespace TarvikTeamPlanner
