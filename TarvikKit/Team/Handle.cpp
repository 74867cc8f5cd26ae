/*
 * Decides which handles are acceptable and keeps an in-memory register of who owns them. Text
 * first goes through normalise(), and the rules, the reserved names and the register all work on
 * that form, so spelling variants meet as the same handle. The register's lock guards only the
 * owner map. Between isAvailable() and claim() another caller may take the handle, so only the
 * result of claim() counts.
 */
#include "TarvikKit/Team/Handle.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>

const std::set<std::string>& TarvikHandle::reserved()
{
    static const std::set<std::string> names{"tarvik", "admin",  "root", "system",  "everyone", "here", "all",
                                             "agent",  "agents", "team", "support", "help",     "owner"};
    return names;
}

std::string TarvikHandle::normalise(std::string_view text)
{
    // Composed as well as lower-cased, so that a handle typed with a separate accent is the same
    // handle as the one typed with the accented letter.
    std::string handle = tarvik::text::nfc(tarvik::text::lowercased(tarvik::text::trimmingWhitespaceAndNewlines(text)));
    // Trimming has to come first, or a leading blank would hide the "@": " @Bob.Smith" becomes
    // "bob_smith".
    if (handle.starts_with('@'))
        handle.erase(0, 1);
    // The three replaced characters are single bytes in UTF-8, so a bytewise pass cannot damage a
    // longer character.
    std::replace_if(
        handle.begin(), handle.end(), [](char c) { return c == ' ' || c == '.' || c == '-'; }, '_');
    return handle;
}

std::optional<TarvikHandle::Problem> TarvikHandle::check(std::string_view text, const std::set<std::string>& taken)
{
    const std::string handle = normalise(text);
    const auto characters = tarvik::text::graphemes(handle);
    // A bare "@" ends here as an empty handle, which is what lets front() be used further down.
    if (characters.size() < minimumLength)
        return Problem::tooShort;
    if (characters.size() > maximumLength)
        return Problem::tooLong;
    for (const std::string_view character : characters)
        if (!tarvik::text::isLowercase(character) && !tarvik::text::isNumber(character) && character != "_")
            return Problem::badCharacters;
    // Only the first code point of a character is looked at above: a joiner, selector or tag that
    // draws nothing would ride along on a letter and make a handle look like one reserved or taken.
    if (tarvik::text::showingHiddenCharacters(handle) != handle)
        return Problem::badCharacters;
    if (tarvik::text::isNumber(characters.front()))
        return Problem::startsWithNumber;
    // "_bob" stops here, while "7up" stops one test earlier.
    if (!tarvik::text::isLetter(characters.front()))
        return Problem::startsWithSymbol;
    if (reserved().contains(handle))
        return Problem::reserved;
    if (std::any_of(taken.begin(), taken.end(), [&](const std::string& other) { return normalise(other) == handle; }))
        return Problem::taken;
    return std::nullopt;
}

bool TarvikHandle::isValid(std::string_view handle, const std::set<std::string>& taken)
{
    return !check(handle, taken);
}

std::string TarvikHandle::suggestion(std::string_view name)
{
    const std::string folded = tarvik::text::lowercased(tarvik::text::removingDiacritics(name));
    std::string handle;
    for (const std::string_view character : tarvik::text::graphemes(folded)) {
        // A run of other characters yields one "_": "Code & Docs" becomes "code_docs".
        if (tarvik::text::isLetter(character) || tarvik::text::isNumber(character))
            handle += character;
        else if (!handle.ends_with('_'))
            handle += '_';
    }
    while (handle.ends_with('_'))
        handle.pop_back();
    // At most one "_" can lead, because runs were collapsed, so dropping one is enough.
    const std::string_view trimmed = std::string_view(handle).substr(handle.starts_with('_') ? 1 : 0);
    return tarvik::text::prefix(trimmed, static_cast<std::int64_t>(maximumLength));
}

MockHandleDirectory::MockHandleDirectory(const std::map<std::string, std::string>& owners)
{
    // When two starting handles normalise alike, emplace() keeps the first in key order.
    for (const auto& [handle, owner] : owners)
        m_owners.emplace(TarvikHandle::normalise(handle), owner);
}

bool MockHandleDirectory::isAvailable(std::string_view text)
{
    const std::string handle = TarvikHandle::normalise(text);
    if (TarvikHandle::check(handle))
        return false;
    std::lock_guard lock(m_mutex);
    return !m_owners.contains(handle);
}

TarvikHandleClaim MockHandleDirectory::claim(std::string_view text, std::string_view owner)
{
    using Kind = TarvikHandleClaim::Kind;
    const std::string handle = TarvikHandle::normalise(text);
    if (const auto problem = TarvikHandle::check(handle))
        return TarvikHandleClaim::invalid(*problem);
    std::lock_guard lock(m_mutex);
    if (const auto found = m_owners.find(handle); found != m_owners.end())
        return {found->second == owner ? Kind::alreadyYours : Kind::taken, std::nullopt};
    // The old handle is released only once the new one is known to be free. If u1 holds "bob" and
    // claims "rob", "bob" opens up for others; had u2 held "rob", u1 would have left with "bob"
    // still in hand.
    std::erase_if(m_owners, [&](const auto& entry) { return entry.second == owner; });
    m_owners.emplace(handle, std::string(owner));
    return {Kind::claimed, std::nullopt};
}

std::optional<std::string> MockHandleDirectory::owner(std::string_view text)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_owners.find(TarvikHandle::normalise(text));
    return found == m_owners.end() ? std::nullopt : std::optional(found->second);
}
