#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace TarvikMacScenario {

// One request of "-vercelwhy": the heading it opens (empty when it sits under the one before) and
// its path and query; an empty path stands for the note that no team was named.
struct VercelQuestion {
    std::string heading;
    std::string path;

    bool operator==(const VercelQuestion&) const = default;
};

inline constexpr std::string_view vercelNoTeam =
    "NOTE: name a team with TARVIK_VERCEL_TEAM_ID and TARVIK_VERCEL_TEAM_SLUG";

// The requests in the order they are sent. The team requests name the person's own team, given by
// its id and slug; without both, the fourth section holds the note and asks nothing.
std::vector<VercelQuestion> vercelQuestions(const std::string& teamId, const std::string& teamSlug);

// The answer to `path` as printed: the status and the path, then the first 280 bytes of the body,
// a character cut there shown as a replacement character.
std::vector<std::string> vercelAnswer(const std::string& path, int status, std::string_view body);

// Asks the Vercel API, with the stored Vercel token, who the token is, which teams and which
// projects it sees, and prints every raw answer; interprets nothing. The team comes from
// TARVIK_VERCEL_TEAM_ID and TARVIK_VERCEL_TEAM_SLUG. Reads only, and ends with status 0.
void vercelWhy(tarvik::WorkHandoff& work, std::function<void(int status)> end);

} // namespace TarvikMacScenario
