/*
 * Matches paths against wildcard patterns by walking two lists of characters side by side. Path
 * and pattern are split by the same helper first, so the matcher compares whole characters rather
 * than bytes, and "?" stands for one visible character even if it takes several bytes. The folder
 * test reuses the full match on each leading part of the path.
 */
#include "TarvikKit/Team/Glob.hpp"

#include "TarvikPlatform/Text.hpp"

namespace {

// The user-perceived characters of a text, canonically composed so that equivalent forms compare
// equal.
std::vector<std::string> characters(std::string_view text)
{
    const std::string composed = tarvik::text::nfc(text);
    std::vector<std::string> result;
    std::string_view rest = composed;
    while (!rest.empty()) {
        std::string first = tarvik::text::prefix(rest, 1);
        // An empty prefix would remove nothing from the rest and loop for ever.
        if (first.empty())
            break;
        rest.remove_prefix(first.size());
        result.push_back(std::move(first));
    }
    return result;
}

// One pass that remembers only the most recent star as its backtrack point.
bool match(const std::vector<std::string>& path, const std::vector<std::string>& pattern)
{
    std::size_t p = 0;
    std::size_t s = 0;
    bool starSeen = false;
    bool starIsDouble = false;
    std::size_t resume = 0;
    std::size_t starPath = 0;
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == "*") {
            starIsDouble = p + 1 < pattern.size() && pattern[p + 1] == "*";
            p += starIsDouble ? 2 : 1;
            starSeen = true;
            resume = p;
            starPath = s;
            continue;
        }
        if (p < pattern.size() && ((pattern[p] == "?" && path[s] != "/") || pattern[p] == path[s])) {
            ++p;
            ++s;
            continue;
        }
        if (!starSeen)
            return false;
        // The star has to take one more character, and a single star may not take "/". For
        // "a/b.c", pattern "*.c" takes "a", meets "/" and fails; "**.c" goes on past it and
        // matches.
        if (!starIsDouble && path[starPath] == "/")
            return false;
        ++starPath;
        s = starPath;
        p = resume;
    }
    // Stars left over match an empty run, so "lib*" matches "lib".
    while (p < pattern.size() && pattern[p] == "*")
        ++p;
    return p == pattern.size();
}

} // namespace

bool TarvikGlob::matches(std::string_view path, std::string_view pattern)
{
    return match(characters(path), characters(pattern));
}

bool TarvikGlob::matchesAnyOf(std::string_view path, const std::vector<std::string>& patterns)
{
    const std::vector<std::string> pathCharacters = characters(path);
    for (const std::string& pattern : patterns)
        if (match(pathCharacters, characters(pattern)))
            return true;
    return false;
}

bool TarvikGlob::coversPathOrFolder(std::string_view path, std::string_view pattern)
{
    // For "lib/x/a.txt" this tries "lib", then "lib/x"; the whole path comes last.
    for (std::size_t end = path.find('/'); end != std::string_view::npos; end = path.find('/', end + 1))
        if (matches(path.substr(0, end), pattern))
            return true;
    return matches(path, pattern);
}
