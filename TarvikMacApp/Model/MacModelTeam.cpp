/*
 * Keeps the people side of the model: which agents are hired, which definitions were received, and
 * which teams exist with their chats. Hiring and firing edit one list of ids in the library
 * settings, and hiredTeam() derives the listed order from it. The roster and the chats are copied
 * into m_systemState and written out at once. A team and its conversation are tied together by a
 * chat key, which assemble() uses to open or start the chat and disband() uses to close it.
 */
#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikUI/Team/SystemState.hpp"

#include <algorithm>

namespace {

constexpr std::string_view macTeamRouter = "orb";

bool macTeamHolds(const std::vector<std::string>& ids, std::string_view id)
{
    return std::ranges::find(ids, id) != ids.end();
}

} // namespace

// Catalogue agents come first, in catalogue order, whatever order they were hired in. With a
// catalogue of a, b, c and hired ids c, x, a, the result is a, c, x if x is one of the person's
// own agents, and a, c if it is not.
std::vector<std::string> TarvikMacModel::hiredTeam() const
{
    const auto& hired = library.get().settings.hiredAgents;
    const auto& catalogue = TarvikOrbCopy::everyone();
    std::vector<std::string> team;
    for (const auto& id : catalogue)
        if (macTeamHolds(hired, id))
            team.push_back(id);
    // The person's own agents follow, in the order they were hired; an id that names no agent
    // that can be described (one received by link, or one since deleted) is kept but not listed.
    const auto& ownAgents = customAgentStore.definitions();
    for (const auto& id : hired) {
        const bool ownAgent = std::ranges::any_of(
            ownAgents, [&](const TarvikAgentDefinition& definition) { return definition.id == id; });
        if (ownAgent && !macTeamHolds(catalogue, id) && !macTeamHolds(team, id))
            team.push_back(id);
    }
    return team;
}

void TarvikMacModel::hire(const std::string& agent)
{
    // The router is never added, and hiring an id twice changes nothing.
    if (agent == macTeamRouter || macTeamHolds(library.peek().settings.hiredAgents, agent))
        return;
    library.mutate([&](TarvikMacLibrary& current) { current.settings.hiredAgents.push_back(agent); });
}

void TarvikMacModel::fire(const std::string& agent)
{
    if (!macTeamHolds(library.peek().settings.hiredAgents, agent))
        return;
    library.mutate([&](TarvikMacLibrary& current) { std::erase(current.settings.hiredAgents, agent); });
}

void TarvikMacModel::saveRoster()
{
    if (!m_systemState)
        return;
    m_systemState->keepRoster(*team.peek());
    TarvikSystemStore::save(*m_systemState);
}

void TarvikMacModel::keepChat(const std::string& key, std::vector<TarvikChatMessage> messages)
{
    if (!m_systemState)
        return;
    // The list replaces whatever was kept under the key, so callers pass the whole conversation
    // and not only the new messages.
    m_systemState->chats.insert_or_assign(key, std::move(messages));
    TarvikSystemStore::save(*m_systemState);
}

void TarvikMacModel::receive(const TarvikAgentDefinition& definition)
{
    // The first definition received under an id stays; a later one with that id is ignored.
    if (std::ranges::any_of(shared.peek(), [&](const TarvikAgentDefinition& held) { return held.id == definition.id; }))
        return;
    shared.mutate([&](std::vector<TarvikAgentDefinition>& received) { received.push_back(definition); });
    TarvikOrbCopy::extra().insert_or_assign(definition.id, definition);
}

void TarvikMacModel::disband(const tarvik::Uuid& team)
{
    // Has to equal the key assemble() starts the chat with, or the chat would stay open after its
    // team is gone.
    const std::string key = "team:" + team.string();
    if (const auto chat = openChat(); chat && chat->model.value_or("") == key) {
        openChatID = std::nullopt;
        pendingChat = std::nullopt;
    }
    // A chat can be pending for this team while a different one is open, which the test above does
    // not catch.
    if (const auto& pending = pendingChat.peek(); pending && pending->model.value_or("") == key)
        pendingChat = std::nullopt;
    teamStore.remove(team);
}

std::string TarvikMacModel::assemble(const std::string& name, const std::vector<std::string>& members)
{
    const TarvikOrbTeam stored = teamStore.save({.id = tarvik::Uuid::random(),
                                                 .name = name,
                                                 .members = members,
                                                 .files = {},
                                                 .brief = {},
                                                 .created = m_services.clock->now()});
    const std::string key = stored.chatKey();
    if (const auto kept = chats(key); !kept.empty())
        open(kept.front().id);
    else
        startChat(key, stored.name);
    return key;
}
