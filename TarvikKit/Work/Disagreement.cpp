/*
 * Settles a disagreement by how many positions show evidence, and stores disagreements as JSON.
 * What a position says and how strong its evidence is play no part. The order of the checks is the
 * rule: the leader is asked for only once it is known that nobody showed evidence.
 */
#include "TarvikKit/Work/Disagreement.hpp"

#include "TarvikKit/Work/Team.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

TarvikResolution TarvikDisagreements::resolve(const TarvikDisagreement& disagreement, const TarvikTeam& team)
{
    // The pointers refer into the disagreement's own positions, which stay unchanged for the whole
    // call.
    std::vector<const TarvikDisagreement::Position*> backed;
    for (const TarvikDisagreement::Position& position : disagreement.positions)
        if (!position.evidence.empty())
            backed.push_back(&position);
    if (backed.size() == 1) {
        const auto& evidence = backed.front()->evidence;
        // Quotes at most the first two pieces of evidence, so three items a, b and c read as "a;
        // b". The min keeps the end iterator in range when there is just one.
        const std::vector<std::string> shown(evidence.begin(),
                                             evidence.begin() + std::min<std::size_t>(2, evidence.size()));
        return TarvikResolution::evidence(backed.front()->agentID,
                                          "only " + backed.front()->agentID +
                                              " showed anything: " + tarvik::text::joined(shown, "; "));
    }
    // Two or more backed positions go to the person even if the team has a leader.
    if (backed.size() >= 2)
        return TarvikResolution::askThePerson(
            "Both are backed by evidence, which usually means this is a trade-off rather than a mistake. " +
            disagreement.about);
    // Reached only when no position has evidence, including when there are no positions at all.
    if (const auto leader = team.leader())
        return TarvikResolution::leaderDecided(leader->id);
    return TarvikResolution::askThePerson(disagreement.about);
}

namespace tarvik::json {

Value Coding<TarvikDisagreement::Position>::encode(const TarvikDisagreement::Position& value)
{
    return ObjectWriter().set("agentID", value.agentID).set("says", value.says).set("evidence", value.evidence).take();
}

TarvikDisagreement::Position Coding<TarvikDisagreement::Position>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The values follow the field order of Position. The first two are both strings, so swapping
    // them would compile and silently exchange agent and answer.
    return {o.required<std::string>("agentID"), o.required<std::string>("says"),
            o.required<std::vector<std::string>>("evidence")};
}

Value Coding<TarvikDisagreement>::encode(const TarvikDisagreement& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("teamID", value.teamID)
        .set("about", value.about)
        .set("positions", value.positions)
        .take();
}

TarvikDisagreement Coding<TarvikDisagreement>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Order matters here too: id and teamID share a type, and the compiler would not notice them
    // trading places.
    return {o.required<Uuid>("id"), o.required<Uuid>("teamID"), o.required<std::string>("about"),
            o.required<std::vector<TarvikDisagreement::Position>>("positions")};
}

} // namespace tarvik::json
