#pragma once

#include "TarvikKit/Brain/Brain.hpp"

#include <string>
#include <string_view>
#include <vector>

// Finds the components a piece of free text talks about, by the words of their names, paths and
// summaries.
namespace TarvikBriefMatch {

// The ids of the components the text mentions, in ascending text order.
std::vector<std::string> components(const TarvikBrain& brain, std::string_view text);
// The matching words of one name, lower-cased, in order of appearance, duplicates kept: its
// pieces of four or more characters that are not generic words.
std::vector<std::string> handles(std::string_view name);

} // namespace TarvikBriefMatch
