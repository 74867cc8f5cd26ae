/*
 * Searches and rewrites UTF-8 text with ICU's regular expression engine, which works on UTF-16. A
 * search locks the State, converts the text in load(), steps with findNext() and has current()
 * turn a hit into byte ranges of the caller's text. The pattern is compiled once per State, while
 * the matcher, the converted text and the offset table are overwritten by each search, hence the
 * mutex even in const methods. ICU failures go through raise(), which throws them as RegexError.
 */
#include "TarvikPlatform/Regex.hpp"

#include <algorithm>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cctype>
#include <mutex>

namespace tarvik::text {
namespace {

// "U_REGEX_MISSING_CLOSE_BRACKET" reads as "missing close bracket".
std::string describe(UErrorCode status)
{
    std::string name = u_errorName(status);
    // The longer lead has to come first, since names with it also start with "U_".
    // "U_INDEX_OUTOFBOUNDS_ERROR" has only the short one and becomes "index outofbounds error".
    for (std::string_view lead : {"U_REGEX_", "U_"}) {
        if (name.starts_with(lead)) {
            name.erase(0, lead.size());
            break;
        }
    }
    for (char& c : name)
        c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

// The base class is initialised before the members, so the message is built while pattern and
// reason still hold their text.
RegexError::RegexError(Kind kind, std::string pattern, std::string reason)
    : std::runtime_error("Regular expression “" + pattern + "”: " + reason + "."),
      kind(kind),
      pattern(std::move(pattern)),
      reason(std::move(reason))
{}

// Index 0 is the whole match. The ranges are byte offsets, so `text` must be the text that was
// searched; the result is a view into it, not a copy.
std::optional<std::string_view> RegexMatch::group(std::string_view text, std::size_t index) const
{
    if (index >= ranges.size() || !ranges[index])
        return std::nullopt;
    return text.substr(ranges[index]->location, ranges[index]->length);
}

struct Regex::State {
    std::string source;
    RegexOptions options;
    std::unique_ptr<icu::RegexPattern> compiled;
    std::size_t groups = 0;
    std::mutex mutex;
    std::unique_ptr<icu::RegexMatcher> matcher;
    icu::UnicodeString input;
    // Byte offset in the UTF-8 text of each UTF-16 index of `input` (one more than its length);
    // empty while the text is ASCII, where the two agree.
    std::vector<std::size_t> byteOffsets;

    State(std::string_view pattern, RegexOptions chosen) : source(pattern), options(chosen)
    {
        UParseError where{};
        UErrorCode status = U_ZERO_ERROR;
        uint32_t flags = options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
        compiled.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), flags, where, status));
        if (U_FAILURE(status)) {
            std::string reason = describe(status);
            if (where.offset >= 0)
                reason += " at offset " + std::to_string(where.offset);
            throw RegexError(RegexError::Kind::invalidPattern, source, reason);
        }
        matcher.reset(compiled->matcher(status));
        raise(status);
        groups = static_cast<std::size_t>(matcher->groupCount());
        // ICU takes 0 as no limit at all, so zero and negative limits become 1, and larger ones
        // are capped at what an int32_t holds.
        auto limit = options.timeLimit.count();
        matcher->setTimeLimit(static_cast<int32_t>(std::clamp<decltype(limit)>(limit, 1, INT32_MAX)), status);
        raise(status);
    }

    void raise(UErrorCode status) const
    {
        if (U_SUCCESS(status))
            return;
        switch (status) {
        case U_REGEX_TIME_OUT:
            throw RegexError(RegexError::Kind::timedOut, source,
                             "matching took longer than " + std::to_string(options.timeLimit.count()) + " ms");
        case U_REGEX_STACK_OVERFLOW:
            throw RegexError(RegexError::Kind::tooComplex, source, "matching ran out of backtracking memory");
        case U_REGEX_INVALID_CAPTURE_GROUP_NAME:
        case U_INDEX_OUTOFBOUNDS_ERROR:
        case U_REGEX_INVALID_STATE:
            throw RegexError(RegexError::Kind::invalidReplacement, source,
                             "the replacement does not fit the pattern (" + describe(status) + ")");
        default: throw RegexError(RegexError::Kind::invalidPattern, source, describe(status));
        }
    }

    // Converts the text to UTF-16 for the engine, noting where each unit came from.
    void load(std::string_view text)
    {
        // ICU counts in int32_t. A UTF-8 byte never yields more than one UTF-16 unit, so with this
        // bound a buffer of size + 1 is both allowed and large enough.
        if (text.size() >= static_cast<std::size_t>(INT32_MAX))
            throw RegexError(RegexError::Kind::tooComplex, source, "the text is too long to search");
        byteOffsets.clear();
        UChar* units = input.getBuffer(static_cast<int32_t>(text.size() + 1));
        int32_t count = 0;
        bool ascii = true;
        std::size_t at = 0;
        while (at < text.size()) {
            auto byte = static_cast<unsigned char>(text[at]);
            if (byte < 0x80) {
                if (!ascii)
                    byteOffsets.push_back(at);
                units[count++] = byte;
                ++at;
                continue;
            }
            if (ascii) {
                ascii = false;
                for (int32_t i = 0; i < count; ++i)
                    byteOffsets.push_back(static_cast<std::size_t>(i));
            }
            std::size_t start = at;
            UChar32 c = 0;
            U8_NEXT(text.data(), at, text.size(), c);
            // Ill-formed bytes are searched as U+FFFD, but their recorded offset still points at
            // the original bytes.
            if (c < 0)
                c = 0xFFFD;
            byteOffsets.push_back(start);
            // A surrogate pair takes two units, and both map to the character's first byte. For
            // "a", one four-byte character and "b" the table ends up as 0, 1, 1, 5, 6, the last
            // being the text's size.
            if (c > 0xFFFF)
                byteOffsets.push_back(start);
            U16_APPEND_UNSAFE(units, count, c);
        }
        if (!ascii)
            byteOffsets.push_back(text.size());
        input.releaseBuffer(count);
        // The matcher refers to `input` rather than copying it, so `input` must stay unchanged
        // until the search is done.
        matcher->reset(input);
    }

    std::size_t byteOffset(int32_t unitIndex) const
    {
        return byteOffsets.empty() ? static_cast<std::size_t>(unitIndex)
                                   : byteOffsets[static_cast<std::size_t>(unitIndex)];
    }

    RegexMatch current()
    {
        RegexMatch match;
        int32_t groups = matcher->groupCount();
        match.ranges.reserve(static_cast<std::size_t>(groups) + 1);
        for (int32_t group = 0; group <= groups; ++group) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t start = matcher->start(group, status);
            int32_t end = matcher->end(group, status);
            raise(status);
            // A group that took no part has start -1 and keeps its place as an empty entry:
            // (a)|(b) on "b" gives three entries, with the one at index 1 empty.
            if (start < 0) {
                match.ranges.emplace_back();
                continue;
            }
            std::size_t from = byteOffset(start);
            match.ranges.push_back(ByteRange{from, byteOffset(end) - from});
        }
        return match;
    }

    bool findNext()
    {
        UErrorCode status = U_ZERO_ERROR;
        bool found = matcher->find(status);
        raise(status);
        return found;
    }
};

Regex::Regex(std::string_view pattern, RegexOptions options) : m_state(std::make_unique<State>(pattern, options))
{}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

// A copy compiles the pattern again, so it has its own matcher and mutex and the two can search at
// the same time.
Regex::Regex(const Regex& other) : m_state(std::make_unique<State>(other.m_state->source, other.m_state->options))
{}

Regex& Regex::operator=(const Regex& other)
{
    // The new State is complete before the old one is replaced, so an exception leaves this object
    // as it was.
    if (this != &other)
        m_state = std::make_unique<State>(other.m_state->source, other.m_state->options);
    return *this;
}

const std::string& Regex::pattern() const
{
    return m_state->source;
}

std::size_t Regex::groupCount() const
{
    return m_state->groups;
}

bool Regex::containsMatch(std::string_view text) const
{
    std::lock_guard lock(m_state->mutex);
    m_state->load(text);
    return m_state->findNext();
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const
{
    std::lock_guard lock(m_state->mutex);
    m_state->load(text);
    if (!m_state->findNext())
        return std::nullopt;
    return m_state->current();
}

// Each find goes on from the last match, and ICU moves ahead after an empty one, so the loop ends:
// x* on "ab" gives empty matches at 0, 1 and 2.
std::vector<RegexMatch> Regex::allMatches(std::string_view text) const
{
    std::lock_guard lock(m_state->mutex);
    m_state->load(text);
    std::vector<RegexMatch> matches;
    while (m_state->findNext())
        matches.push_back(m_state->current());
    return matches;
}

// The template follows ICU's syntax, where $1 inserts the first group and a backslash makes the
// next character literal. The result is built from the UTF-16 text, so ill-formed bytes come back
// as U+FFFD.
std::string Regex::replacingMatches(std::string_view text, std::string_view replacementTemplate) const
{
    std::lock_guard lock(m_state->mutex);
    m_state->load(text);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString replaced = m_state->matcher->replaceAll(icu::UnicodeString::fromUTF8(replacementTemplate),
                                                               status);
    m_state->raise(status);
    std::string result;
    replaced.toUTF8String(result);
    return result;
}

// Puts a backslash before ASCII punctuation only, so "a.b" becomes "a\.b". Letters and digits stay
// bare because a backslash would give some of them a meaning, as in \d, and the bytes of longer
// characters must stay together.
std::string Regex::escapedPattern(std::string_view literal)
{
    std::string escaped;
    escaped.reserve(literal.size() * 2);
    for (char c : literal) {
        if (std::ispunct(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

} // namespace tarvik::text
