/*
 * Tallies one agent's record and derives its rates from the tallies. The calculator first walks
 * the tasks, counting the agent's work and collecting the decision ids of its approved tasks, then
 * counts the regression events that name one of those ids. The events have to come second, because
 * the set of ids is complete only after the task loop.
 */
#include "TarvikKit/Team/Reputation.hpp"

#include "TarvikKit/Brain/EvolutionEvent.hpp"
#include "TarvikKit/Team/Task.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace {

// The share of approved tasks left after setbacks, never below zero: 8 approved with 2 setbacks
// give 6/8 = 0.75, and 5 with 9 give 0. The sample floor also keeps the divisor above zero.
std::optional<double> rate(std::int64_t approved, std::int64_t setbacks)
{
    if (approved < TarvikReputation::sampleFloor)
        return std::nullopt;
    return static_cast<double>(std::max<std::int64_t>(0, approved - setbacks)) / static_cast<double>(approved);
}

// An event of another kind still counts when its actual result reports at least one regression.
bool isRegression(const TarvikEvolutionEvent& event)
{
    return event.kind == TarvikEvolutionKind::regression || (event.actual && event.actual->regressions >= 1);
}

} // namespace

std::optional<double> TarvikReputation::firstPassRate() const
{
    return rate(tasksApproved, reworks);
}

std::optional<double> TarvikReputation::reliability() const
{
    return rate(tasksApproved, regressions);
}

std::optional<double> TarvikReputation::standing() const
{
    const auto firstPass = firstPassRate();
    const auto reliable = reliability();
    if (!firstPass || !reliable)
        return std::nullopt;
    // The weaker rate decides, so a good first-pass rate cannot hide regressions.
    return std::min(*firstPass, *reliable);
}

TarvikReputation TarvikReputationCalculator::of(const std::string& agentID, const std::vector<TarvikTask>& tasks,
                                                const std::vector<TarvikEvolutionEvent>& events)
{
    TarvikReputation reputation{.agentID = agentID};
    std::set<std::string> decisions;
    for (const TarvikTask& task : tasks) {
        // Tested before the owner filter, since reviews are given on other agents' tasks too. A
        // task nobody has approved earns its reviewers nothing.
        if (task.approvedBy && std::find(task.reviewers.begin(), task.reviewers.end(), agentID) != task.reviewers.end())
            ++reputation.reviewsGiven;
        if (task.owner != agentID)
            continue;
        if (task.status == TarvikTaskStatus::done)
            ++reputation.tasksCompleted;
        // A done task passes here as well, so it counts as both completed and approved.
        if (task.status != TarvikTaskStatus::approved && task.status != TarvikTaskStatus::done)
            continue;
        ++reputation.tasksApproved;
        // Saturating, and a negative count adds nothing, so that no count a stored record carries
        // can overflow the sum or make it negative.
        constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
        const std::int64_t added = std::max<std::int64_t>(task.reworks, 0);
        reputation.reworks = reputation.reworks > most - added ? most : reputation.reworks + added;
        decisions.insert(task.decisions.begin(), task.decisions.end());
    }
    // An event counts once, however many of the agent's decisions it names.
    reputation.regressions = std::count_if(events.begin(), events.end(), [&](const TarvikEvolutionEvent& event) {
        return isRegression(event) && std::any_of(event.decisions.begin(), event.decisions.end(),
                                                  [&](const std::string& id) { return decisions.contains(id); });
    });
    return reputation;
}
