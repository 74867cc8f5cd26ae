#pragma once

#include "TarvikKit/Team/RoleReading.hpp"

#include <map>
#include <string_view>
#include <vector>

// Guesses the built-in team role a person's words ask for, by whole-word keywords.
namespace TarvikAgentRoleReader {

// Role raw name to its keywords, in the order they are tried.
const std::map<std::string_view, std::vector<std::string_view>>& vocabulary();
// Keyword to weight: 1 divided by the number of role lists that hold it.
const std::map<std::string_view, double>& weights();

TarvikRoleReading read(std::string_view text);

} // namespace TarvikAgentRoleReader
