#include "TarvikUI/AgentCharacters/AgentRoster.hpp"

#include "TarvikPlatform/Hash.hpp"

#include <algorithm>

const std::vector<TarvikRosterEntry>& TarvikAgentRoster::entries()
{
    static const std::vector<TarvikRosterEntry> none;
    return none;
}

std::optional<TarvikRosterEntry> TarvikAgentRoster::entry(std::string_view id)
{
    const auto& all = entries();
    const auto found = std::ranges::find_if(
        all, [&](const TarvikRosterEntry& entry) { return entry.agent.config.identity.id == id; });
    return found == all.end() ? std::nullopt : std::optional<TarvikRosterEntry>(*found);
}

std::set<std::string> TarvikAgentRoster::takenHandles()
{
    std::set<std::string> handles;
    for (const auto& entry : entries())
        handles.insert(entry.agent.config.identity.handle);
    return handles;
}

TarvikAgentLook TarvikAgentPalette::custom(const std::string& id, const std::string& name, const std::string&,
                                           const std::string& role)
{
    TarvikAgentLook look;
    look.id = id;
    look.name = name;
    look.role = role;
    look.blink = 4.6 + 0.25 * static_cast<double>(tarvik::fnv1a64(id) % 9);
    look.bob = 5.1 + 0.2 * static_cast<double>(tarvik::fnv1a64(name) % 7);
    return look;
}
