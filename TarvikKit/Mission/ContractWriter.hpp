#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Mission/TaskContract.hpp"

#include <set>
#include <string>

// Drafts a task contract for a goal from the project's brain.
namespace TarvikContractWriter {

// Allows the components the goal mentions and every component that depends on them, directly or
// through others, apart from `forbidding`, which the contract forbids; new files may be created.
TarvikTaskContract draft(const std::string& goal, const TarvikBrain& brain, const std::set<std::string>& forbidding);

} // namespace TarvikContractWriter
