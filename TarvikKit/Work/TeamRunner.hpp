#pragma once

#include "TarvikKit/Work/TeamRun.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarvik {
class Clock;
}

// What follows from the results a team's members hand back. Running the members is the caller's.
namespace TarvikTeamRunner {

// Stores the result in the member's first assignment; a member without one changes nothing.
void accept(const TarvikAgentResult& result, const std::string& memberID, TarvikTeamRun& run);

// Created with nothing assigned, running while a result is missing, then completed, partial or
// failed by how many succeeded.
TarvikWorkState verdict(const TarvikTeamRun& run);

// One line per member whose result fell short: its label and its own summary.
std::vector<std::string> gaps(const TarvikTeamRun& run);

// The sender's finished work as a hand-off to the receiver; none until the sender has a result.
std::optional<TarvikHandoff> handoff(const std::string& from, const std::string& to, const TarvikTeamRun& run,
                                     const tarvik::Clock& clock);
std::optional<TarvikHandoff> handoff(const std::string& from, const std::string& to, const TarvikTeamRun& run);

// Decisions of two members that the project rules' conflict test finds contradicting.
std::vector<TarvikDisagreement> disagreements(const TarvikTeamRun& run);

// A plain-text account for the person.
std::string report(const TarvikTeamRun& run);

} // namespace TarvikTeamRunner
