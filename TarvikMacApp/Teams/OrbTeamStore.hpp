#pragma once

#include "TarvikMacApp/Teams/OrbTeam.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The person's teams of agents, one file per account. Teams come with their own screens; until
// then the store keeps its file name and holds no team.
class TarvikOrbTeamStore {
public:
    explicit TarvikOrbTeamStore(std::filesystem::path url) : m_url(std::move(url)) {}
    TarvikOrbTeamStore(const TarvikOrbTeamStore&) = delete;
    TarvikOrbTeamStore& operator=(const TarvikOrbTeamStore&) = delete;

    const std::filesystem::path& currentFile() const { return m_url; }
    // The person's teams, in store order.
    const std::vector<TarvikOrbTeam>& teams() const { return m_teams; }

    void use(std::string_view) {}
    // The team a chat key ("team:" and the team's id) names.
    std::optional<TarvikOrbTeam> team(std::string_view) const { return std::nullopt; }
    void remove(const tarvik::Uuid&) {}

private:
    std::filesystem::path m_url;
    std::vector<TarvikOrbTeam> m_teams;
};
