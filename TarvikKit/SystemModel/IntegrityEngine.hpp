#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/SystemModel/Findings.hpp"

#include <string_view>
#include <vector>

// Whether the product moves away from the principles its brain records: the DNA's rules and the
// intent's non-goals, each held against eight principle keywords and the words that pull against
// them.
namespace TarvikIntegrityEngine {

// Every principle against the components and decisions of the whole brain.
TarvikIntegrityReport read(const TarvikBrain& brain);
// The DNA's rules against one proposal: what the proposal would pull against.
std::vector<TarvikDrift> check(std::string_view proposal, const TarvikBrain& brain);

} // namespace TarvikIntegrityEngine
