/*
 * Converts a team summary to and from a JSON object and hashes the same four fields.
 */
#include "TarvikUI/Creation/TeamSummary.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikTeamSummary>::encode(const TarvikTeamSummary& team)
{
    return ObjectWriter()
        .set("id", team.id)
        .set("name", team.name)
        .set("agentIDs", team.agentIDs)
        .set("people", team.people)
        .take();
}

TarvikTeamSummary Coding<TarvikTeamSummary>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The braces fill the struct by position, so these reads must keep its field order; the two
    // lists share a type, and swapping them would still compile.
    return {object.required<std::string>("id"), object.required<std::string>("name"),
            object.required<std::vector<std::string>>("agentIDs"), object.required<std::vector<std::string>>("people")};
}

} // namespace tarvik::json

std::size_t std::hash<TarvikTeamSummary>::operator()(const TarvikTeamSummary& team) const noexcept
{
    tarvik::HashFeed feed;
    // Sizes keep the lists apart: {a},{b} feeds 1,a,1,b while {a,b},{} feeds 2,a,b,0.
    feed.add(team.id).add(team.name).add(team.agentIDs.size());
    for (const auto& agent : team.agentIDs)
        feed.add(agent);
    feed.add(team.people.size());
    for (const auto& person : team.people)
        feed.add(person);
    return feed.value();
}
