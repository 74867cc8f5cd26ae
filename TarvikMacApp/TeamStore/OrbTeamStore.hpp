#pragma once

#include "TarvikMacApp/Library/AccountStoreFile.hpp"
#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikViews/Observation.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The person's teams of agents, one JSON file per account ("teams-<hash>.json", or
// "teams-guest.json" while nobody is signed in). Two teams with the same name (trimmed, in any
// letter case) and the same members count as one: the later is dropped when the file is read.
//
// A team that does not read costs that team only; the file is then kept aside before it is saved
// over, so nothing the person made is lost for good. Lives on the main thread.
class TarvikOrbTeamStore {
public:
    explicit TarvikOrbTeamStore(std::filesystem::path url);
    TarvikOrbTeamStore(const TarvikOrbTeamStore&) = delete;
    TarvikOrbTeamStore& operator=(const TarvikOrbTeamStore&) = delete;

    // The application's folder, created when missing.
    static std::filesystem::path folder();
    // The file of an account; the guest file when the account is absent or empty.
    static std::filesystem::path url(std::optional<std::string_view> account);
    // The list without the teams that are the same as an earlier one; the first of each wins.
    static std::vector<TarvikOrbTeam> deduplicated(const std::vector<TarvikOrbTeam>& teams);
    static bool isSameTeam(const TarvikOrbTeam& one, const TarvikOrbTeam& other);

    // The current account's teams, in file order.
    const std::vector<TarvikOrbTeam>& teams() const { return m_teams.get(); }
    const std::filesystem::path& currentFile() const { return m_file.current(); }

    // Switches to the file of `account` (empty: nobody signed in) and loads it. The shared
    // "teams.json" of older versions goes to the first signed-in account without a file of its
    // own. A store on a scratch folder keeps its file.
    void use(std::string_view account);

    // The team a chat key ("team:" and a team's id, in either letter case) names.
    std::optional<TarvikOrbTeam> team(std::string_view key) const;

    // Replaces the team with the same id, else the first team that is the same (which keeps its
    // id, so its chats stay with it, and its creation time), else appends; then writes the file.
    // Returns the team as it is kept.
    TarvikOrbTeam save(const TarvikOrbTeam& team);
    // Removes every team with that id and writes the file.
    void remove(const tarvik::Uuid& id);

    // A sentence for the person about the last failed write; none after a write that worked.
    const std::optional<std::string>& saveProblem() const { return m_file.saveProblem(); }
    const std::optional<std::filesystem::path>& keptAside() const { return m_file.keptAside(); }

private:
    void load();
    void write();

    TarvikMacAccountStoreFile m_file;
    tarvik::views::Tracked<std::vector<TarvikOrbTeam>> m_teams;
};
