#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whole-path matching against patterns with "?", "*" (no "/") and "**" (any run), character by
// character and case-sensitive.
namespace TarvikGlob {

bool matches(std::string_view path, std::string_view pattern);
// Whether at least one of the patterns matches; an empty list never does.
bool matchesAnyOf(std::string_view path, const std::vector<std::string>& patterns);

} // namespace TarvikGlob
