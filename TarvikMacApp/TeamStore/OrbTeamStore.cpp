/*
 * Keeps one account's teams in a tracked list and mirrors it to a JSON file. Construction and a
 * change of account fill the list through load; save and remove change the list first and then
 * write the whole of it. The comparison in isSameTeam decides both which teams load drops and
 * which stored team save replaces when no id matches.
 */
#include "TarvikMacApp/TeamStore/OrbTeamStore.hpp"

#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view teamFileBase = "teams";
constexpr std::string_view teamKeyPrefix = "team:";

std::string teamNameKey(const TarvikOrbTeam& team)
{
    return tarvik::text::lowercased(tarvik::text::trimmingWhitespaceAndNewlines(team.name));
}

} // namespace

TarvikOrbTeamStore::TarvikOrbTeamStore(fs::path url) : m_file(teamFileBase, std::move(url))
{
    load();
}

fs::path TarvikOrbTeamStore::folder()
{
    return TarvikMacAccountStoreFile::folder();
}

fs::path TarvikOrbTeamStore::url(std::optional<std::string_view> account)
{
    return TarvikMacAccountStoreFile::url(teamFileBase, account);
}

bool TarvikOrbTeamStore::isSameTeam(const TarvikOrbTeam& one, const TarvikOrbTeam& other)
{
    // Names are compared trimmed and lowercased, members as sets: "Ops " with a, b is the same as
    // "ops" with b, a, a. Files and brief play no part.
    return teamNameKey(one) == teamNameKey(other) &&
           std::set<std::string>(one.members.begin(), one.members.end()) ==
               std::set<std::string>(other.members.begin(), other.members.end());
}

std::vector<TarvikOrbTeam> TarvikOrbTeamStore::deduplicated(const std::vector<TarvikOrbTeam>& teams)
{
    std::vector<TarvikOrbTeam> kept;
    for (const auto& team : teams)
        if (std::ranges::none_of(kept, [&](const TarvikOrbTeam& earlier) { return isSameTeam(earlier, team); }))
            kept.push_back(team);
    return kept;
}

void TarvikOrbTeamStore::use(std::string_view account)
{
    // The list is read again only when m_file reports a switch; otherwise the teams in memory
    // stay.
    if (m_file.use(account))
        load();
}

std::optional<TarvikOrbTeam> TarvikOrbTeamStore::team(std::string_view key) const
{
    if (!key.starts_with(teamKeyPrefix))
        return std::nullopt;
    const auto id = tarvik::Uuid::parse(key.substr(teamKeyPrefix.size()));
    if (!id)
        return std::nullopt;
    const auto& list = m_teams.get();
    const auto found = std::ranges::find(list, *id, &TarvikOrbTeam::id);
    return found == list.end() ? std::nullopt : std::optional<TarvikOrbTeam>(*found);
}

TarvikOrbTeam TarvikOrbTeamStore::save(const TarvikOrbTeam& team)
{
    TarvikOrbTeam kept = team;
    m_teams.mutate([&](std::vector<TarvikOrbTeam>& list) {
        // A match by id is replaced without comparing it with the rest, so an edit may make it the
        // same as another team; the next load then keeps the earlier of the two.
        if (auto stored = std::ranges::find(list, team.id, &TarvikOrbTeam::id); stored != list.end()) {
            *stored = team;
            return;
        }
        auto same = std::ranges::find_if(list, [&](const TarvikOrbTeam& held) { return isSameTeam(held, team); });
        if (same == list.end()) {
            list.push_back(team);
            return;
        }
        // The team it stands for keeps its id, so the chats filed under its key stay with it.
        kept.id = same->id;
        kept.created = same->created;
        *same = kept;
    });
    write();
    return kept;
}

void TarvikOrbTeamStore::remove(const tarvik::Uuid& id)
{
    m_teams.mutate([&](std::vector<TarvikOrbTeam>& list) {
        std::erase_if(list, [&](const TarvikOrbTeam& team) { return team.id == id; });
    });
    write();
}

void TarvikOrbTeamStore::load()
{
    std::vector<TarvikOrbTeam> decoded;
    m_file.readEntries([&](const tarvik::json::Value& entry, const tarvik::json::Path& path) {
        decoded.push_back(tarvik::json::decode<TarvikOrbTeam>(entry, path));
        return true;
    });
    // If 3 teams are read and 2 are kept, the file is written again, so the duplicate does not
    // come back on the next load. With equal counts nothing is written here.
    auto kept = deduplicated(decoded);
    const bool dropped = kept.size() != decoded.size();
    m_teams = std::move(kept);
    if (dropped)
        write();
}

void TarvikOrbTeamStore::write()
{
    m_file.write(tarvik::json::dump(tarvik::json::encode(m_teams.peek())), "Your teams");
}
