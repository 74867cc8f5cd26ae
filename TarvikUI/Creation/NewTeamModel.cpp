/*
 * Filters the offered agents, toggles which are chosen, accepts or refuses invited handles, and
 * turns the result into a summary. The edits change the tracked fields in place, while `team` only
 * reads them. Test `canCreate` before `team`, which builds a summary even when the name is blank.
 */
#include "TarvikUI/Creation/NewTeamModel.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>

TarvikNewTeamModel::TarvikNewTeamModel(std::vector<TarvikAgentLook> available) : available(std::move(available))
{}

std::vector<TarvikAgentLook> TarvikNewTeamModel::matching() const
{
    // Trimming comes before the empty test, so a search of blanks counts as no search and gives
    // back the whole offer. Both sides are lower-cased: " LAR" finds a look named "Lark".
    const std::string query = tarvik::text::lowercased(tarvik::text::trimmingSpacesAndTabs(search.get()));
    if (query.empty())
        return available.get();
    std::vector<TarvikAgentLook> found;
    for (const auto& look : available.get()) {
        if (tarvik::text::lowercased(look.name).find(query) != std::string::npos ||
            tarvik::text::lowercased(look.id).find(query) != std::string::npos)
            found.push_back(look);
    }
    return found;
}

bool TarvikNewTeamModel::canCreate() const
{
    return !tarvik::text::trimmingSpacesAndTabs(name.get()).empty();
}

void TarvikNewTeamModel::toggle(const std::string& agentID)
{
    selectedAgents.mutate([&](std::set<std::string>& chosen) {
        // `erase` returns how many ids it removed; 0 means the agent was not chosen, so it is
        // added.
        if (!chosen.erase(agentID))
            chosen.insert(agentID);
    });
}

void TarvikNewTeamModel::addPerson(const std::set<std::string>&)
{
    const std::string handle = TarvikHandle::normalise(personField.get());
    auto problem = TarvikHandle::check(handle);
    // The handle kept is the handle checked: "@@lark" would otherwise pass as "lark" and be kept
    // as "@lark", which no rule allows.
    if (!problem && TarvikHandle::normalise(handle) != handle)
        problem = TarvikHandle::Problem::badCharacters;
    if (!problem && std::ranges::find(people.get(), handle) != people.get().end())
        problem = TarvikHandle::Problem::taken;
    if (problem) {
        // The first problem found is the one kept, and the typed text stays in the field to be
        // corrected.
        personProblem = problem;
        return;
    }
    people.mutate([&](std::vector<std::string>& invited) { invited.push_back(handle); });
    personField = std::string();
    personProblem = std::nullopt;
}

void TarvikNewTeamModel::removePerson(const std::string& handle)
{
    if (std::ranges::find(people.get(), handle) == people.get().end())
        return;
    people.mutate([&](std::vector<std::string>& invited) { std::erase(invited, handle); });
}

TarvikTeamSummary TarvikNewTeamModel::team() const
{
    // Walking the offered looks gives the ids in offered order rather than the set's sorted order,
    // and leaves out a chosen id that is not among them.
    std::vector<std::string> agents;
    for (const auto& look : available.peek()) {
        if (selectedAgents.peek().contains(look.id))
            agents.push_back(look.id);
    }
    return {tarvik::Uuid::random().string(), std::string(tarvik::text::trimmingSpacesAndTabs(name.peek())), agents,
            people.peek()};
}
