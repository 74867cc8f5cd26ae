#pragma once

#include "TarvikEngine/Git.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The readers of git's output, apart from running git so that they can be tried on any bytes.
namespace tarvik::git {

// The arguments that make `git log` print what `readLog` reads (with "-z": commits separated by
// `logSeparator`), each one's hash, author, date and subject separated by U+001F. NUL is the one
// byte no name or subject can hold; any line break can.
inline constexpr const char* logFormat = "--pretty=format:%h%x1f%an%x1f%ad%x1f%s";
inline constexpr char logSeparator = '\0';

// The output of `git status --porcelain=v1 --branch -z`.
TarvikGitStatus readStatus(std::string_view output);
// The output of `git log -z` in `logFormat`, newest first as git prints it. A record of other than
// four fields is skipped.
std::vector<TarvikGitCommit> readLog(std::string_view output);
// The first `limit` lines of a diff (a negative limit counts as 0) with a note of how many were
// left out; the diff unchanged when it has no more lines than that. Lines end at line feeds only,
// as git ends them, so what is kept is the diff's own beginning, byte for byte.
std::string limitDiff(std::string output, std::int64_t limit);

} // namespace tarvik::git
