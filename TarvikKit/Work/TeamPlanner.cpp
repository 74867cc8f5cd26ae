/*
 * Turns one piece of work and a team into assignments, then groups assignments into waves that can
 * run one after another. Worker subtasks are built first because each reviewer's subtask lists
 * their ids in dependsOn. That list is the only link between the two steps: waves() looks at
 * whether it is empty and knows nothing of roles.
 */
#include "TarvikKit/Work/TeamPlanner.hpp"

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikPlatform/Time.hpp"

#include <algorithm>
#include <map>

namespace {

using Assignment = TarvikTeamRun::Assignment;
using Condition = TarvikDoneCriteria::Condition;

// Makes a subtask under the given work. The original request is carried along unchanged, so
// whoever takes the subtask can still see what was asked as a whole.
TarvikWorkItem node(const TarvikWorkItem& work, std::string title, std::optional<std::string> domain,
                    std::vector<tarvik::Uuid> dependsOn, TarvikDoneCriteria criteria, const tarvik::Clock& clock)
{
    return TarvikWorkItem::fresh({.level = TarvikWorkLevel::subtask,
                                  .parentID = work.id,
                                  .asked = work.asked,
                                  .title = std::move(title),
                                  .domain = std::move(domain),
                                  .dependsOn = std::move(dependsOn),
                                  .criteria = std::move(criteria)},
                                 clock.now());
}

TarvikDoneCriteria reviewCriteria(const TarvikWorkItem& work)
{
    // Works on a copy, leaving the parent's criteria untouched. The id test keeps the intent
    // condition from standing twice when the work already has one.
    TarvikDoneCriteria criteria = work.criteria;
    if (std::ranges::find(criteria.must, "review.intent", &Condition::id) == criteria.must.end())
        criteria.must.push_back({"review.intent", "It does what was asked: " + work.asked, std::nullopt, {}});
    return criteria;
}

} // namespace

std::vector<Assignment> TarvikTeamPlanner::assign(const TarvikWorkItem& work, const TarvikTeam& team,
                                                  const std::vector<TarvikAgentDefinition>& knowing,
                                                  const tarvik::Clock& clock)
{
    // Holds pointers into `knowing`, which must stay unchanged while the map is used. try_emplace
    // keeps the first definition of an id and ignores later ones.
    std::map<std::string, const TarvikAgentDefinition*> known;
    for (const TarvikAgentDefinition& agent : knowing)
        known.try_emplace(agent.id, &agent);
    std::vector<Assignment> result;
    std::vector<tarvik::Uuid> workerNodes;
    for (const TarvikTeamMember& worker : team.workers()) {
        const auto found = known.find(worker.id);
        const TarvikAgentDefinition* agent = found == known.end() ? nullptr : found->second;
        const bool saysWhy = !worker.here_for.empty();
        // The member's own words win, then the known agent's name, then the bare id, so an unknown
        // agent still gets a title.
        const std::string title = saysWhy ? worker.here_for : agent ? agent->name : worker.id;
        const std::string part = saysWhy ? worker.here_for : agent ? agent->mission : "the assigned part";
        std::optional<std::string> domain;
        if (agent && !agent->capabilities.empty())
            domain = agent->capabilities.front();
        // Prefixing the worker's id keeps condition ids apart between workers: "copywriter" gets
        // "copywriter.done" and "copywriter.evidence".
        TarvikDoneCriteria criteria{{{worker.id + ".done", part, std::nullopt, {}},
                                     {worker.id + ".evidence", "There is something to show for it", std::nullopt, {}}},
                                    {}};
        TarvikWorkItem item = node(work, title, std::move(domain), {}, std::move(criteria), clock);
        // The id has to be noted before the item is moved into the assignment on the next line.
        workerNodes.push_back(item.id);
        result.push_back({tarvik::Uuid::random(), worker.id, std::move(item), std::nullopt});
    }
    for (const TarvikTeamMember& reviewer : team.reviewers()) {
        // Every reviewer gets the full list of worker ids. In a team without workers that list is
        // empty, and waves() then places the reviews among the free assignments.
        TarvikWorkItem item = node(work, reviewer.here_for.empty() ? "Check the result" : reviewer.here_for,
                                   std::nullopt, workerNodes, reviewCriteria(work), clock);
        result.push_back({tarvik::Uuid::random(), reviewer.id, std::move(item), std::nullopt});
    }
    return result;
}

std::vector<Assignment> TarvikTeamPlanner::assign(const TarvikWorkItem& work, const TarvikTeam& team,
                                                  const std::vector<TarvikAgentDefinition>& knowing)
{
    return assign(work, team, knowing, tarvik::SystemClock::shared());
}

std::vector<std::vector<Assignment>> TarvikTeamPlanner::waves(const std::vector<Assignment>& assignments,
                                                              std::int64_t concurrency)
{
    std::vector<Assignment> free;
    std::vector<Assignment> bound;
    for (const Assignment& a : assignments)
        (a.node.dependsOn.empty() ? free : bound).push_back(a);
    // A concurrency of zero or less is raised to 1; a step of 0 would keep the loop below from
    // ever advancing.
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(concurrency, 1));
    std::vector<std::vector<Assignment>> result;
    // With 5 free assignments and a size of 2 the ranges are 0-2, 2-4 and 4-5; the min() keeps the
    // last one from running past the end.
    for (std::size_t start = 0; start < free.size(); start += size)
        result.emplace_back(free.begin() + static_cast<std::ptrdiff_t>(start),
                            free.begin() + static_cast<std::ptrdiff_t>(std::min(start + size, free.size())));
    // Goes last so that the work it waits for lies in earlier waves. The size limit does not apply
    // to this wave.
    if (!bound.empty())
        result.push_back(std::move(bound));
    return result;
}
