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
// Whether the pattern matches the path or any folder it lies in, so that a forbidden folder
// forbids what lies inside it.
bool coversPathOrFolder(std::string_view path, std::string_view pattern);

} // namespace TarvikGlob
