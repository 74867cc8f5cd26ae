/*
 * Supplies the built-in teams and answers two questions about a given team: which members are
 * unavailable, and what an agent may read. Nothing is kept between calls, so a caller that wants a
 * built-in team to keep its id must hold on to the one it received. The members are bare agent ids
 * here, and whether those agents exist is found out by passing a team to missingMembers().
 */
#include "TarvikKit/Work/Teams.hpp"

#include "TarvikPlatform/Time.hpp"

namespace {

using Role = TarvikTeamRole;

// Takes the members last so that the tables below read well, then puts them in the order in which
// TarvikTeam declares its fields.
TarvikTeam team(const tarvik::Clock& clock, std::string name, std::string goal, std::int64_t concurrency,
                std::vector<std::string> shared, std::vector<TarvikTeamMember> members)
{
    return {tarvik::Uuid::random(), std::move(name), std::move(goal), std::move(members),
            std::move(shared),      concurrency,     clock.now()};
}

} // namespace

std::vector<TarvikTeam> TarvikTeams::builtIn(const tarvik::Clock& clock)
{
    // Each team here has one leader, at least one worker, one reviewer, no repeated id and a
    // positive concurrency, so problems() finds nothing; keep that when editing. An agent may
    // serve in several teams, as "copywriter" does. The last text of each member is more than a
    // note: the planner uses it as the subtask's title, and the runner as the member's label in
    // reports. With its three workers and a concurrency of 2, "Brand" is planned as two worker
    // waves followed by the review.
    return {
        team(clock, "Launch", "Take an idea to something people can use, and know whether it worked.", 3,
             {"market research", "product brief"},
             {{"startup-strategist", Role::leader, "Holds the plan together"},
              {"market-researcher", Role::member, "Finds out what is already there"},
              {"product-manager", Role::member, "Decides what is actually built"},
              {"growth-strategist", Role::member, "Works out how anybody hears about it"},
              {"analytics-agent", Role::reviewer, "Says whether it worked"}}),
        team(clock, "Brand", "Give the product a look and a voice, and write them down so they hold.", 2,
             {"brand guidelines", "design system"},
             {{"brand-designer", Role::leader, "Owns the identity"},
              {"graphic-designer", Role::member, "Makes the assets"},
              {"copywriter", Role::member, "Writes the words"},
              {"storyteller", Role::member, "Finds the story underneath"},
              {"reviewer", Role::reviewer, "Checks the assets against the guidelines"}}),
        team(clock, "Campaign", "Plan, make and measure a piece of marketing.", 3,
             {"campaign brief", "brand guidelines"},
             {{"content-strategist", Role::leader, "Decides what is worth making"},
              {"copywriter", Role::member, "Writes it"},
              {"graphic-designer", Role::member, "Makes the visuals"},
              {"trend-researcher", Role::member, "Watches what is moving"},
              {"analytics-agent", Role::reviewer, "Checks the claims against data"}}),
        team(clock, "Research", "Answer a hard question properly, with the sources attached.", 3, {"source collection"},
             {{"research-agent", Role::leader, "Breaks the question up"},
              {"literature-researcher", Role::member, "Reads the papers"},
              {"data-analyst", Role::member, "Works the numbers"},
              {"scientific-writer", Role::reviewer, "Checks the claims against the sources"}}),
    };
}

std::vector<TarvikTeam> TarvikTeams::builtIn()
{
    return builtIn(tarvik::SystemClock::shared());
}

std::vector<std::string> TarvikTeams::missingMembers(const TarvikTeam& team, const std::set<std::string>& available)
{
    std::vector<std::string> result;
    // Checks every role, the leader and reviewers included. With nothing available, all ids come
    // back.
    for (const TarvikTeamMember& member : team.members)
        if (!available.contains(member.id))
            result.push_back(member.id);
    return result;
}

std::vector<std::string> TarvikTeams::readable(const std::string& agentID, const TarvikTeam& team,
                                               const std::vector<TarvikHandoff>& handedOver)
{
    // std::string compares bytes, and UTF-8 byte order is code point order.
    std::set<std::string> result(team.shared.begin(), team.shared.end());
    // Only the receiver's id is compared, so the caller decides which hand-offs count by what it
    // passes in.
    for (const TarvikHandoff& handoff : handedOver)
        if (handoff.to == agentID)
            result.insert(handoff.artifacts.begin(), handoff.artifacts.end());
    // The set has already sorted the names and dropped repeats: shared "b", "a" and handed over
    // "a", "c" give "a", "b", "c".
    return {result.begin(), result.end()};
}
