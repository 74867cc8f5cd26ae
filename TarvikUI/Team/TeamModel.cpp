/*
 * Keeps the members, the person's own configurations, the grants and the working ids in step, all
 * keyed by the same agent id. An id found in `created` marks a person-made agent, and a member
 * without one counts as hired. `hire`, `add` and `remove` change the fields one by one, while
 * `restore` builds new lists first and then replaces the old ones. The queries work out their
 * answers from the fields on each call, so no derived value needs refreshing after a change.
 */
#include "TarvikUI/Team/TeamModel.hpp"

#include <algorithm>

TarvikTeamModel::TarvikTeamModel(std::vector<TarvikAgentLook> members, std::set<std::string> working)
    : members(std::move(members)), working(std::move(working))
{}

std::vector<TarvikAgentLook> TarvikTeamModel::visibleMembers() const
{
    const auto& all = members.get();
    const auto& focused = focus.get();
    if (!focused)
        return all;
    // Filtering the members, not walking the team's ids, keeps member order and drops ids that are
    // no longer members: members a, b, c with a team of c, a, x give a, c.
    std::vector<TarvikAgentLook> shown;
    std::ranges::copy_if(all, std::back_inserter(shown), [&](const TarvikAgentLook& look) {
        return std::ranges::find(focused->agentIDs, look.id) != focused->agentIDs.end();
    });
    return shown;
}

bool TarvikTeamModel::allWorking() const
{
    const auto shown = visibleMembers();
    const auto& busy = working.get();
    // `all_of` is true for an empty range, so without the first test a page with no agents would
    // count as working and offer to stop them.
    return !shown.empty() &&
           std::ranges::all_of(shown, [&](const TarvikAgentLook& look) { return busy.contains(look.id); });
}

bool TarvikTeamModel::isWorking(const std::string& id) const
{
    return working.get().contains(id);
}

std::vector<std::string> TarvikTeamModel::hiredIDs() const
{
    std::vector<std::string> ids;
    for (const auto& look : members.get())
        if (!created.get().contains(look.id))
            ids.push_back(look.id);
    return ids;
}

std::set<std::string> TarvikTeamModel::takenHandles() const
{
    auto handles = TarvikAgentRoster::takenHandles();
    for (const auto& [id, config] : created.get())
        handles.insert(config.identity.handle);
    return handles;
}

void TarvikTeamModel::toggle(const std::string& id)
{
    auto busy = working.peek();
    // `erase` returns how many ids it removed, so 0 means the agent was idle and is now started.
    if (!busy.erase(id))
        busy.insert(id);
    working = std::move(busy);
    if (onWorkingChanged)
        onWorkingChanged();
}

void TarvikTeamModel::toggleAll()
{
    // Decided once, before the set changes. A mixed group is started, not flipped: with a and b
    // visible and a and c working, the first call gives a, b, c and the next leaves c, which is
    // outside the focus and stays untouched.
    const bool stopping = allWorking();
    auto busy = working.peek();
    for (const auto& look : visibleMembers()) {
        if (stopping)
            busy.erase(look.id);
        else
            busy.insert(look.id);
    }
    working = std::move(busy);
    if (onWorkingChanged)
        onWorkingChanged();
}

void TarvikTeamModel::restore(const std::vector<std::string>& hired,
                              const std::map<std::string, TarvikAgentConfig>& ownAgents,
                              const std::map<std::string, TarvikAgentGrant>& ownGrants)
{
    std::vector<TarvikAgentLook> looks;
    std::map<std::string, TarvikAgentGrant> granted;
    for (const auto& id : hired) {
        const auto entry = TarvikAgentRoster::entry(id);
        // An id the built-in roster does not know is left out without stopping the rest.
        if (!entry)
            continue;
        looks.push_back(entry->look);
        granted.insert_or_assign(id, entry->agent.grant);
    }
    // A person-made agent comes back with the grant it was given, never the wider standard one of
    // its role that it may have been narrowed from.
    for (const auto& [id, config] : ownAgents) {
        // This reads the grants held before the call, so `grants` may be replaced only after the
        // loop.
        TarvikAgentGrant grant = TarvikAgentGrant::standard(config.identity.role);
        if (const auto given = ownGrants.find(id); given != ownGrants.end())
            grant = given->second;
        else if (const auto held = grants.peek().find(id); held != grants.peek().end())
            grant = held->second;
        granted.insert_or_assign(id, std::move(grant));
        looks.push_back(lookOf(id, config));
    }
    members = std::move(looks);
    grants = std::move(granted);
    created = ownAgents;
}

void TarvikTeamModel::hire(const TarvikRosterEntry& entry)
{
    const std::string& id = entry.agent.config.identity.id;
    if (isMember(id))
        return;
    members.mutate([&](std::vector<TarvikAgentLook>& looks) { looks.push_back(entry.look); });
    grants.mutate([&](std::map<std::string, TarvikAgentGrant>& all) { all.insert_or_assign(id, entry.agent.grant); });
}

void TarvikTeamModel::add(const TarvikAgentConfig& config, const std::optional<TarvikAgentGrant>& grant)
{
    const std::string& id = config.identity.id;
    // An id already in use is refused, even by a hired agent, so this cannot update an existing
    // configuration.
    if (created.peek().contains(id) || isMember(id))
        return;
    created.mutate([&](std::map<std::string, TarvikAgentConfig>& all) { all.insert_or_assign(id, config); });
    grants.mutate([&](std::map<std::string, TarvikAgentGrant>& all) {
        all.insert_or_assign(id, grant.value_or(TarvikAgentGrant::standard(config.identity.role)));
    });
    members.mutate([&](std::vector<TarvikAgentLook>& looks) { looks.push_back(lookOf(id, config)); });
}

void TarvikTeamModel::dismiss(const std::string& id)
{
    remove(id);
}

void TarvikTeamModel::remove(const std::string& id)
{
    // Each field is told only when it held the id.
    if (created.peek().contains(id))
        created.mutate([&](std::map<std::string, TarvikAgentConfig>& all) { all.erase(id); });
    if (grants.peek().contains(id))
        grants.mutate([&](std::map<std::string, TarvikAgentGrant>& all) { all.erase(id); });
    if (isMember(id))
        members.mutate([&](std::vector<TarvikAgentLook>& looks) {
            std::erase_if(looks, [&](const TarvikAgentLook& look) { return look.id == id; });
        });
    // Cleared too, so that an agent hired again later does not come back already working.
    if (working.peek().contains(id))
        working.mutate([&](std::set<std::string>& busy) { busy.erase(id); });
}

bool TarvikTeamModel::isMember(const std::string& id) const
{
    return std::ranges::any_of(members.peek(), [&](const TarvikAgentLook& look) { return look.id == id; });
}

TarvikAgentLook TarvikTeamModel::lookOf(const std::string& id, const TarvikAgentConfig& config)
{
    return TarvikAgentPalette::custom(id, config.identity.name, config.identity.handle,
                                      std::string(tarvik::rawName(config.identity.role)));
}
