#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/SystemModel/Findings.hpp"

#include <set>
#include <string>
#include <string_view>
#include <vector>

// Holds a proposal against the project's recorded prohibitions: its active decisions and its
// constraints.
namespace TarvikDecisionGuard {

// Every prohibition the proposal runs into, the more severe first, then by id.
std::vector<TarvikConflict> check(std::string_view proposal, const TarvikBrain& brain);
// The words of four or more characters of a text, lower-cased, without stop words.
std::set<std::string> subject(std::string_view text);
// Whether a proposal that forbids nothing itself shares two or more subject words with a decision
// text that forbids something.
bool contradicts(std::string_view proposal, std::string_view decision);

} // namespace TarvikDecisionGuard
