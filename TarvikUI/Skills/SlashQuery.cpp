/*
 * Finds the "/" command at the end of a text and works out which skills it may mean. The function
 * active cuts out the command, filtered narrows the skills by it, and matchedHint combines both to
 * settle on a single skill or none. They keep no state, and letter case is ignored by lowercasing
 * both sides of a comparison.
 */
#include "TarvikUI/Skills/SlashQuery.hpp"

#include "TarvikPlatform/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace TarvikSlashQuery {

namespace {

// White space at both ends removed, line breaks included.
std::string trimmedWhiteSpace(std::string_view text)
{
    std::vector<std::string_view> characters = tarvik::text::graphemes(text);
    auto first = std::ranges::find_if_not(characters, isWhiteSpace);
    auto last = std::find_if_not(characters.rbegin(), characters.rend(), isWhiteSpace).base();
    // Text made up of white space alone, or empty text, leaves nothing between the two ends.
    if (first >= last)
        return {};
    const char* begin = first->data();
    // The graphemes are views into the text, so the result runs from the start of the first one
    // kept to the end of the last.
    const char* end = (last - 1)->data() + (last - 1)->size();
    return std::string(begin, end);
}

bool contains(std::string_view haystack, std::string_view needle)
{
    return tarvik::text::lowercased(haystack).find(tarvik::text::lowercased(needle)) != std::string::npos;
}

} // namespace

bool isWhiteSpace(std::string_view character)
{
    if (character.empty())
        return false;
    UChar32 codePoint = 0;
    int32_t offset = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), offset, static_cast<int32_t>(character.size()),
            codePoint);
    // U8_NEXT gives a negative code point for malformed UTF-8, which counts as not being white
    // space.
    return codePoint >= 0 && u_isUWhiteSpace(codePoint);
}

std::optional<Active> active(std::string_view text)
{
    // Only the last "/" is considered. "see (/pl" gives offset 5 and the query "pl", while "/a/b"
    // gives nothing because an "a" stands before its last slash.
    const std::size_t slash = text.rfind('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    if (slash > 0) {
        const std::vector<std::string_view> before = tarvik::text::graphemes(text.substr(0, slash));
        // There is text before the slash here, so back() has an element to return.
        const std::string_view previous = before.back();
        if (previous != "(" && previous != "[" && !isWhiteSpace(previous))
            return std::nullopt;
    }
    const std::string_view query = text.substr(slash + 1);
    if (std::ranges::any_of(tarvik::text::graphemes(query), isWhiteSpace))
        return std::nullopt;
    return Active{slash, std::string(query)};
}

std::vector<TarvikSkill> filtered(const std::vector<TarvikSkill>& skills, std::string_view query)
{
    const std::string trimmed = trimmedWhiteSpace(query);
    if (trimmed.empty())
        return skills;
    std::vector<TarvikSkill> kept;
    for (const TarvikSkill& skill : skills)
        if (contains(skill.command, trimmed) || contains(skill.name, trimmed))
            kept.push_back(skill);
    return kept;
}

std::optional<TarvikSkill> matchedHint(std::string_view text, const std::vector<TarvikSkill>& skills)
{
    const std::optional<Active> typed = active(text);
    if (!typed)
        return std::nullopt;
    const std::string query = tarvik::text::lowercased(typed->query);
    if (query.empty())
        return std::nullopt;
    for (const TarvikSkill& skill : skills)
        if (tarvik::text::lowercased(skill.command) == query)
            return skill;
    if (filtered(skills, query).size() != 1)
        return std::nullopt;
    // A command that begins with the query also contains it, so a hit here is the single candidate
    // counted above. If that candidate matched by name alone, no skill is returned.
    for (const TarvikSkill& skill : skills)
        if (tarvik::text::lowercased(skill.command).starts_with(query))
            return skill;
    return std::nullopt;
}

} // namespace TarvikSlashQuery
