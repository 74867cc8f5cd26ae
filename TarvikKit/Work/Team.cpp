/*
 * Looks up a team's members by role or id, lists what makes a team unworkable, and reads and
 * writes teams as JSON. The lookups return copies, so changing a returned member leaves the team
 * as it was. Decoding does not run the problem check: a team read from JSON may still be unsound
 * until problems() is asked.
 */
#include "TarvikKit/Work/Team.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>
#include <set>

namespace {

std::vector<TarvikTeamMember> withRole(const std::vector<TarvikTeamMember>& members, TarvikTeamRole role)
{
    std::vector<TarvikTeamMember> result;
    std::ranges::copy_if(members, std::back_inserter(result),
                         [role](const TarvikTeamMember& m) { return m.role == role; });
    return result;
}

} // namespace

std::optional<TarvikTeamMember> TarvikTeam::leader() const
{
    // Takes the first leader in member order. A second leader is not seen here; problems() reports
    // it.
    const auto found = std::ranges::find(members, TarvikTeamRole::leader, &TarvikTeamMember::role);
    return found == members.end() ? std::nullopt : std::optional(*found);
}

std::vector<TarvikTeamMember> TarvikTeam::workers() const
{
    return withRole(members, TarvikTeamRole::member);
}

std::vector<TarvikTeamMember> TarvikTeam::reviewers() const
{
    return withRole(members, TarvikTeamRole::reviewer);
}

std::optional<TarvikTeamMember> TarvikTeam::member(const std::string& agentID) const
{
    const auto found = std::ranges::find(members, agentID, &TarvikTeamMember::id);
    return found == members.end() ? std::nullopt : std::optional(*found);
}

std::vector<std::string> TarvikTeam::problems() const
{
    std::vector<std::string> result;
    // Counts afresh on each call, so each role check below sees the member list as it stands.
    const auto count = [this](TarvikTeamRole role) {
        return std::ranges::count(members, role, &TarvikTeamMember::role);
    };
    if (members.empty())
        result.emplace_back("There is nobody on it.");
    if (count(TarvikTeamRole::leader) >= 2)
        result.emplace_back("Two agents are set as leader. Only one can decide.");
    // This check and the next apply from two members up: one agent alone needs neither a leader
    // nor a separate worker. An empty team therefore gets the first message and not these two.
    if (members.size() >= 2 && count(TarvikTeamRole::leader) == 0)
        result.emplace_back("Nobody leads it, so a disagreement has nowhere to go.");
    if (members.size() >= 2 && count(TarvikTeamRole::member) == 0)
        result.emplace_back("Everybody is leading or reviewing; nobody is doing the work.");
    // Compares ids only, so one agent holding two roles counts as a repeat. With ids a, b, a the
    // set holds 2 against 3 members, and the message is added once however many repeats there are.
    std::set<std::string> distinct;
    for (const TarvikTeamMember& m : members)
        distinct.insert(m.id);
    if (distinct.size() != members.size())
        result.emplace_back("The same agent is on it twice.");
    if (concurrency <= 0)
        result.emplace_back("It is set to run nobody at a time.");
    return result;
}

namespace tarvik::json {

Value Coding<TarvikTeamMember>::encode(const TarvikTeamMember& value)
{
    return ObjectWriter().set("id", value.id).set("role", value.role).set("here_for", value.here_for).take();
}

TarvikTeamMember Coding<TarvikTeamMember>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // All three keys are required here, unlike the team's own keys, which fall back to defaults.
    return {o.required<std::string>("id"), o.required<TarvikTeamRole>("role"), o.required<std::string>("here_for")};
}

Value Coding<TarvikTeam>::encode(const TarvikTeam& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("name", value.name)
        .set("goal", value.goal)
        .set("members", value.members)
        .set("shared", value.shared)
        .set("concurrency", value.concurrency)
        .set("created", value.created)
        .take();
}

TarvikTeam Coding<TarvikTeam>::decode(const Value& value, const Path& path)
{
    return decode(value, path, SystemClock::shared());
}

TarvikTeam Coding<TarvikTeam>::decode(const Value& value, const Path& path, const Clock& clock)
{
    const ObjectReader o(value, path);
    // A stored team without an id gets a new random one on each read, so two reads of the same
    // text then compare unequal. Pass a fixed clock to make the default date predictable; the id
    // stays random.
    return {
        .id = o.lenient("id", Uuid::random()),
        .name = o.lenient<std::string>("name", "Team"),
        .goal = o.lenient<std::string>("goal", ""),
        .members = o.lenient<std::vector<TarvikTeamMember>>("members", {}),
        .shared = o.lenient<std::vector<std::string>>("shared", {}),
        .concurrency = o.lenient<std::int64_t>("concurrency", 3),
        .created = o.lenient("created", clock.now()),
    };
}

} // namespace tarvik::json
