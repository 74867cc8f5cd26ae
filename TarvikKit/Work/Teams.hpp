#pragma once

#include "TarvikKit/Work/Handoff.hpp"
#include "TarvikKit/Work/Team.hpp"

#include <set>
#include <string>
#include <vector>

namespace tarvik {
class Clock;
}

// Operations over teams that hold no data of their own.
namespace TarvikTeams {

// The four teams every installation starts with, made new (fresh ids, the clock's time) on every call.
std::vector<TarvikTeam> builtIn(const tarvik::Clock& clock);
std::vector<TarvikTeam> builtIn();

// The ids of the team's members that are not available, in member order, repeats kept.
std::vector<std::string> missingMembers(const TarvikTeam& team, const std::set<std::string>& available);

// What an agent of a team may read: the team's shared artifacts and everything handed to it,
// sorted by code point, each once.
std::vector<std::string> readable(const std::string& agentID, const TarvikTeam& team,
                                  const std::vector<TarvikHandoff>& handedOver);

} // namespace TarvikTeams
