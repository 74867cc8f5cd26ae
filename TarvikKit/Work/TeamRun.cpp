/*
 * Sorts a run's assignments by member and by whether a result has come back, returning copies in
 * each case. A result that fell short still counts as finished.
 */
#include "TarvikKit/Work/TeamRun.hpp"

#include <algorithm>

std::map<std::string, TarvikTeamRun::Assignment> TarvikTeamRun::byMember() const
{
    std::map<std::string, Assignment> result;
    for (const Assignment& assignment : assignments)
        result.try_emplace(assignment.memberID, assignment);
    return result;
}

std::vector<TarvikTeamRun::Assignment> TarvikTeamRun::finished() const
{
    std::vector<Assignment> result;
    std::ranges::copy_if(assignments, std::back_inserter(result), &Assignment::isDone);
    return result;
}

std::vector<TarvikTeamRun::Assignment> TarvikTeamRun::outstanding() const
{
    std::vector<Assignment> result;
    std::ranges::copy_if(assignments, std::back_inserter(result), [](const Assignment& a) { return !a.isDone(); });
    return result;
}
