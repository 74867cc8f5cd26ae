#include "TarvikPlatform/Text.hpp"

#include "TarvikPlatform/LocalizedSearch.hpp"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <unicode/usearch.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarvik::text {
namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void check(UErrorCode status, const char* what)
{
    if (U_FAILURE(status))
        throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

// In ASCII text every byte is a character of its own, except that CR LF is one.
std::size_t nextAsciiBoundary(std::string_view text, std::size_t at)
{
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

std::size_t previousAsciiBoundary(std::string_view text, std::size_t at)
{
    return text[at - 1] == '\n' && at >= 2 && text[at - 2] == '\r' ? at - 2 : at - 1;
}

// A grapheme break iterator over the UTF-8 bytes themselves, so boundaries are byte offsets.
// Creating the iterator is costly, so each thread keeps one.
class GraphemeWalk {
public:
    explicit GraphemeWalk(std::string_view text)
    {
        thread_local std::unique_ptr<icu::BreakIterator> shared = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> made(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            check(status, "grapheme break iterator");
            return made;
        }();
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&m_text, text.data(), static_cast<int64_t>(text.size()), &status);
        check(status, "UTF-8 text");
        shared->setText(&m_text, status);
        check(status, "grapheme break iterator");
        m_iterator = shared.get();
    }
    ~GraphemeWalk() { utext_close(&m_text); }
    GraphemeWalk(const GraphemeWalk&) = delete;
    GraphemeWalk& operator=(const GraphemeWalk&) = delete;

    icu::BreakIterator* operator->() { return m_iterator; }

private:
    UText m_text = UTEXT_INITIALIZER;
    icu::BreakIterator* m_iterator = nullptr;
};

// Byte offset just past the first `count` characters.
std::size_t offsetAfter(std::string_view text, std::uint64_t count)
{
    std::size_t at = 0;
    if (isAscii(text)) {
        for (; count > 0 && at < text.size(); --count)
            at = nextAsciiBoundary(text, at);
        return at;
    }
    GraphemeWalk walk(text);
    walk->first();
    for (; count > 0; --count) {
        int32_t next = walk->next();
        if (next == icu::BreakIterator::DONE)
            return text.size();
        at = static_cast<std::size_t>(next);
    }
    return at;
}

// Byte offset where the last `count` characters begin.
std::size_t offsetBeforeLast(std::string_view text, std::uint64_t count)
{
    std::size_t at = text.size();
    if (isAscii(text)) {
        for (; count > 0 && at > 0; --count)
            at = previousAsciiBoundary(text, at);
        return at;
    }
    GraphemeWalk walk(text);
    walk->last();
    for (; count > 0; --count) {
        int32_t previous = walk->previous();
        if (previous == icu::BreakIterator::DONE)
            return 0;
        at = static_cast<std::size_t>(previous);
    }
    return at;
}

// The code point starting at `at` and the offset after it; ill-formed bytes give -1.
std::pair<UChar32, std::size_t> codePointAt(std::string_view text, std::size_t at)
{
    UChar32 c = 0;
    U8_NEXT(text.data(), at, text.size(), c);
    return {c, at};
}

// The code point ending at `end` and the offset where it starts; ill-formed bytes give -1.
std::pair<UChar32, std::size_t> codePointBefore(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    auto [c, after] = codePointAt(text, start);
    if (after != end || c < 0)
        return {-1, end - 1};
    return {c, start};
}

// The offset after the character at `at` of a text whose code points stand alone.
std::size_t nextStandAloneBoundary(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    return lead < 0x80 ? nextAsciiBoundary(text, at) : at + 1 + U8_COUNT_TRAIL_BYTES(lead);
}

// The number of characters of a text whose code points are each a character of its own, but for
// CR LF, as in ASCII; nothing for any other text. Most text beyond ASCII is such text too
// (accented, Greek and Cyrillic letters, CJK, symbols): only code points of the grapheme break
// kinds other than "other" and "control" (combining and spacing marks, joiners, prepended marks,
// Hangul jamo and syllables, regional indicators) join a neighbour, and only CR joins LF. Its
// characters are then found without the costly break iterator.
std::optional<std::size_t> standAloneCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            at = nextAsciiBoundary(text, at);
            continue;
        }
        const auto [c, after] = codePointAt(text, at);
        if (c < 0)
            return std::nullopt;
        const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL)
            return std::nullopt;
        at = after;
    }
    return count;
}

bool isWhitespace(UChar32 c)
{
    return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(UChar32 c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

template <typename Predicate>
std::string_view trimming(std::string_view text, Predicate trimmed)
{
    std::size_t start = 0;
    while (start < text.size()) {
        auto [c, after] = codePointAt(text, start);
        if (c < 0 || !trimmed(c))
            break;
        start = after;
    }
    std::size_t end = text.size();
    while (end > start) {
        auto [c, before] = codePointBefore(text, end);
        if (c < 0 || !trimmed(c))
            break;
        end = before;
    }
    return text.substr(start, end - start);
}

} // namespace

std::size_t graphemeCount(std::string_view text)
{
    if (const auto count = standAloneCount(text))
        return *count;
    std::size_t count = 0;
    GraphemeWalk walk(text);
    walk->first();
    while (walk->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

std::vector<std::string_view> graphemes(std::string_view text)
{
    std::vector<std::string_view> pieces;
    if (const auto count = standAloneCount(text)) {
        pieces.reserve(*count);
        for (std::size_t at = 0, next = 0; at < text.size(); at = next) {
            next = nextStandAloneBoundary(text, at);
            pieces.push_back(text.substr(at, next - at));
        }
        return pieces;
    }
    GraphemeWalk walk(text);
    std::size_t at = static_cast<std::size_t>(walk->first());
    for (int32_t next = walk->next(); next != icu::BreakIterator::DONE; next = walk->next()) {
        pieces.push_back(text.substr(at, static_cast<std::size_t>(next) - at));
        at = static_cast<std::size_t>(next);
    }
    return pieces;
}

std::string prefix(std::string_view text, std::int64_t count)
{
    if (count <= 0)
        return {};
    // Every character takes at least one byte, so a text no longer in bytes is kept whole.
    if (text.size() <= static_cast<std::uint64_t>(count))
        return std::string(text);
    return std::string(text.substr(0, offsetAfter(text, static_cast<std::uint64_t>(count))));
}

std::string suffix(std::string_view text, std::int64_t count)
{
    if (count <= 0)
        return {};
    return std::string(text.substr(offsetBeforeLast(text, static_cast<std::uint64_t>(count))));
}

std::size_t lineBreakLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    if (byte(0) >= 0x0A && byte(0) <= 0x0D)
        return 1;
    if (byte(0) == 0xC2 && byte(1) == 0x85)
        return 2;
    if (byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9))
        return 3;
    return 0;
}

Lines::iterator::iterator(std::string_view text, std::size_t start) : m_text(text), m_start(start), m_end(start)
{
    while (m_end < m_text.size() && lineBreakLength(m_text, m_end) == 0)
        ++m_end;
}

Lines::iterator& Lines::iterator::operator++()
{
    if (m_end == m_text.size()) // the last piece: no break after it
        *this = iterator();
    else
        *this = iterator(m_text, m_end + lineBreakLength(m_text, m_end));
    return *this;
}

std::string_view trimmingSpacesAndTabs(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0)
            text += separator;
        text += parts[index];
    }
    return text;
}

std::string trimmingWhitespace(std::string_view text)
{
    return std::string(trimming(text, isWhitespace));
}

std::string trimmingWhitespaceAndNewlines(std::string_view text)
{
    return std::string(trimming(text, isWhitespaceOrNewline));
}

std::string_view trimmedOfWhitespaceAndNewlines(std::string_view text)
{
    return trimming(text, isWhitespaceOrNewline);
}

bool holdsWhitespaceOrNewline(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t index = 0; index < length;) {
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        if (c >= 0 && isWhitespaceOrNewline(c))
            return true;
    }
    return false;
}

std::string lowercased(std::string_view text)
{
    if (isAscii(text)) {
        std::string result(text);
        for (char& c : result)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return result;
    }
    std::string result;
    icu::StringByteSink<std::string> sink(&result, static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                              status);
    check(status, "lower-casing");
    return result;
}

std::string uppercased(std::string_view text)
{
    if (isAscii(text)) {
        std::string result(text);
        for (char& c : result)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return result;
    }
    std::string result;
    icu::StringByteSink<std::string> sink(&result, static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToUpper("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                              status);
    check(status, "upper-casing");
    return result;
}

std::string nfc(std::string_view text)
{
    if (isAscii(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    check(status, "NFC normaliser");
    std::string result;
    icu::StringByteSink<std::string> sink(&result, static_cast<int32_t>(text.size()));
    normalizer->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                              status);
    check(status, "NFC normalisation");
    return result;
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    // The shared beginning, found a block at a time.
    std::size_t shared = 0;
    const std::size_t shorter = std::min(a.size(), b.size());
    constexpr std::size_t block = 256;
    while (shared + block <= shorter && std::memcmp(a.data() + shared, b.data() + shared, block) == 0)
        shared += block;
    while (shared < shorter && a[shared] == b[shared])
        ++shared;
    if (shared == a.size() && shared == b.size())
        return true;
    // Normalisation acts within runs that begin at a normalisation boundary, so the shared beginning
    // up to the last boundary before the first difference normalises alike on both sides: only what
    // follows it is compared, and a long shared beginning costs one scan.
    std::size_t from = shared;
    const auto continues = [](std::string_view text, std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    while (from > 0 && (continues(a, from) || continues(b, from)))
        --from;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    check(status, "NFC normaliser");
    const auto boundary = [normalizer](std::string_view text, std::size_t at) {
        if (at >= text.size())
            return true;
        const UChar32 c = codePointAt(text, at).first;
        return c < 0 || normalizer->hasBoundaryBefore(c);
    };
    while (from > 0 && !(boundary(a, from) && boundary(b, from)))
        from = codePointBefore(a, from).second;
    const std::string_view restA = a.substr(from), restB = b.substr(from);
    if (isAscii(restA) && isAscii(restB))
        return false;
    return nfc(restA) == nfc(restB);
}

std::size_t whitespaceSeparatedCount(std::string_view text, std::size_t limit)
{
    std::size_t count = 0;
    bool inWord = false;
    const auto step = [&](bool separates) {
        if (!separates && !inWord)
            ++count;
        inWord = !separates;
    };
    // ASCII characters are one byte each (CR LF is two, both white space), so they are read as
    // bytes until the first byte that is not ASCII, a word counted where a separator ends.
    const auto asciiWord = [](unsigned char c) {
        return c != ' ' && static_cast<unsigned char>(c - '\t') > '\r' - '\t';
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char byte = bytes[at];
        if (byte >= 0x80)
            break;
        const bool word = asciiWord(byte);
        count += static_cast<std::size_t>(word & !inWord);
        inWord = word;
        ++at;
        if (count >= limit)
            return limit;
    }
    if (at == text.size())
        return count;
    // From there on characters are walked as the person sees them, starting again at the ASCII
    // character before, which a combining mark may join. A character separates by its first code
    // point, so a mark on a space belongs to the space.
    if (at > 0) {
        --at;
        const bool wordBefore = at > 0 && asciiWord(bytes[at - 1]);
        if (inWord && !wordBefore)
            --count;
        inWord = wordBefore;
    }
    const std::string_view rest = text.substr(at);
    GraphemeWalk walk(rest);
    std::size_t start = static_cast<std::size_t>(walk->first());
    for (int32_t next = walk->next(); next != icu::BreakIterator::DONE && count < limit; next = walk->next()) {
        const UChar32 first = codePointAt(rest, start).first;
        step(first >= 0 && u_hasBinaryProperty(first, UCHAR_WHITE_SPACE));
        start = static_cast<std::size_t>(next);
    }
    return std::min(count, limit);
}

namespace {

std::int8_t categoryOfFirst(std::string_view character)
{
    if (character.empty())
        return U_UNASSIGNED;
    std::int32_t offset = 0;
    UChar32 codePoint = 0;
    U8_NEXT(character.data(), offset, static_cast<std::int32_t>(character.size()), codePoint);
    return codePoint < 0 ? std::int8_t{U_UNASSIGNED} : u_charType(codePoint);
}

} // namespace

// In ASCII only "A" to "Z" and "a" to "z" are letters and only "0" to "9" numbers, known without
// looking the category up: formulas ask this of nearly every character.
bool isLetter(std::string_view character)
{
    if (!character.empty() && static_cast<unsigned char>(character[0]) < 0x80) {
        const char folded = static_cast<char>(character[0] | 0x20);
        return folded >= 'a' && folded <= 'z';
    }
    const auto category = categoryOfFirst(character);
    return category >= U_UPPERCASE_LETTER && category <= U_OTHER_LETTER;
}

bool isNumber(std::string_view character)
{
    if (!character.empty() && static_cast<unsigned char>(character[0]) < 0x80)
        return character[0] >= '0' && character[0] <= '9';
    const auto category = categoryOfFirst(character);
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool isAlphanumeric(char32_t codePoint)
{
    if (codePoint > 0x10FFFF)
        return false;
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(codePoint));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isLowercase(std::string_view character)
{
    if (character.empty())
        return false;
    std::int32_t offset = 0;
    UChar32 codePoint = 0;
    U8_NEXT(character.data(), offset, static_cast<std::int32_t>(character.size()), codePoint);
    return codePoint >= 0 && u_hasBinaryProperty(codePoint, UCHAR_LOWERCASE);
}

std::string removingDiacritics(std::string_view text)
{
    if (isAscii(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposer = icu::Normalizer2::getNFDInstance(status);
    check(status, "NFD normaliser");
    const icu::UnicodeString decomposed = decomposer->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
    check(status, "NFD normalisation");
    icu::UnicodeString bare;
    for (std::int32_t at = 0; at < decomposed.length();) {
        const UChar32 c = decomposed.char32At(at);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        at += U16_LENGTH(c);
    }
    std::string result;
    bare.toUTF8String(result);
    return nfc(result);
}

std::vector<char32_t> codePoints(std::string_view text)
{
    std::vector<char32_t> result;
    result.reserve(text.size());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), at, length, c);
        result.push_back(c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c));
    }
    return result;
}

bool isValidUtf8(std::string_view bytes)
{
    constexpr std::uint64_t highBits = 0x8080808080808080;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Runs of ASCII, the bulk of source text, eight bytes at a time.
        std::uint64_t word = 0;
        while (at + sizeof word <= bytes.size() &&
               (std::memcpy(&word, bytes.data() + at, sizeof word), (word & highBits) == 0))
            at += sizeof word;
        if (at == bytes.size())
            break;
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        auto [c, after] = codePointAt(bytes, at);
        if (c < 0)
            return false;
        at = after;
    }
    return true;
}

std::string replacingInvalidUtf8(std::string_view bytes)
{
    if (isAscii(bytes))
        return std::string(bytes);
    std::string result;
    result.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto [c, after] = codePointAt(bytes, at);
        if (c < 0)
            result += "\xEF\xBF\xBD";
        else
            result.append(bytes.substr(at, after - at));
        at = after;
    }
    return result;
}

namespace {

bool showsAsItself(UChar32 c)
{
    if (c == '\n' || c == '\t' || c == ' ')
        return true;
    switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return false;
    default: return !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

std::string hexadecimal(unsigned value, int digits)
{
    static constexpr char figures[] = "0123456789ABCDEF";
    std::string written;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        written += figures[(value >> shift) & 0xF];
    return written;
}

} // namespace

namespace {

// Appends the character `c` that stands at [at, after) of `text`: as itself where it shows, else
// written out, each byte of an ill-formed sequence on its own.
void appendShowingHidden(std::string& shown, std::string_view text, std::size_t at, std::size_t after, UChar32 c)
{
    if (c < 0) {
        // U8_NEXT steps over the whole ill-formed sequence; each of its bytes is shown.
        for (std::size_t byte = at; byte < after; ++byte)
            shown += "<0x" + hexadecimal(static_cast<unsigned char>(text[byte]), 2) + ">";
    } else if (showsAsItself(c)) {
        shown.append(text.substr(at, after - at));
    } else {
        shown += "<U+" + hexadecimal(static_cast<unsigned>(c), c > 0xFFFF ? 6 : 4) + ">";
    }
}

} // namespace

std::string showingHiddenCharacters(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        auto [c, after] = codePointAt(text, at);
        appendShowingHidden(shown, text, at, after, c);
        at = after;
    }
    return shown;
}

std::string terminalText(std::string_view text, LineBreaks lineBreaks)
{
    if (lineBreaks == LineBreaks::kept)
        return showingHiddenCharacters(text);
    std::string shown;
    shown.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        auto [c, after] = codePointAt(text, at);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c >= 0 && c < 0x20) {
            shown += "\\u00";
            shown += "0123456789abcdef"[c >> 4];
            shown += "0123456789abcdef"[c & 0xF];
        } else {
            appendShowingHidden(shown, text, at, after, c);
        }
        at = after;
    }
    return shown;
}

bool hasBidiControls(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        auto [c, after] = codePointAt(text, at);
        if (c >= 0 && u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL))
            return true;
        at = after;
    }
    return false;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string result;
    result.reserve(bytes.size() * 2);
    for (char raw : bytes) {
        auto byte = static_cast<unsigned char>(raw);
        if (byte < 0x80) {
            result.push_back(raw);
        } else {
            result.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            result.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return result;
}

std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

namespace {

// The locale text is compared in. The C locale reads as "en_US_POSIX", whose collation orders by
// code point and so tells capitals from small letters at every strength; text is compared as the
// root locale does then.
const icu::Locale& collationLocale()
{
    const icu::Locale& current = icu::Locale::getDefault();
    return std::strcmp(current.getVariant(), "POSIX") == 0 ? icu::Locale::getRoot() : current;
}

// A collator is costly to open, so each thread keeps one for the locale it last used.
icu::RuleBasedCollator& currentCollator()
{
    thread_local std::unique_ptr<icu::RuleBasedCollator> collator;
    thread_local std::string collatorLocale;
    const icu::Locale& locale = collationLocale();
    if (!collator || collatorLocale != locale.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> opened(icu::Collator::createInstance(locale, status));
        check(status, "opening a collator");
        auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(opened.get());
        if (!ruleBased)
            throw std::runtime_error("opening a collator: not rule based");
        opened.release();
        collator.reset(ruleBased);
        collator->setStrength(icu::Collator::SECONDARY);
        UErrorCode normalising = U_ZERO_ERROR;
        collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, normalising);
        check(normalising, "opening a collator");
        collatorLocale = locale.getName();
    }
    return *collator;
}

// Full case folding first, so that a letter whose capital is two letters ("ß" and "SS") is found
// either way; the collator then keeps accents apart and canonical equivalents together.
icu::UnicodeString foldedUnicodeOf(std::string_view text)
{
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    return unicode;
}

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

// Whether the collator, at the strength a search uses, tells every two printable ASCII characters
// apart and ignores none of them, so that a search among them is a byte search once letters are
// folded. The root order does; a locale that tailors one of them ("ch" as one letter in Czech,
// the dotless i in Turkish), ignores punctuation or reads digits as numbers does not.
bool bytesCollateAsThemselves(const UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) != UCOL_NON_IGNORABLE ||
        ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF || U_FAILURE(status))
        return false;
    struct CloseSet {
        void operator()(USet* set) const { uset_close(set); }
    };
    const std::unique_ptr<USet, CloseSet> tailored(ucol_getTailoredSet(collator, &status));
    if (U_FAILURE(status))
        return false;
    std::array<UChar, 64> string{};
    for (int32_t item = 0; item < uset_getItemCount(tailored.get()); ++item) {
        UChar32 start = 0, end = 0;
        UErrorCode itemStatus = U_ZERO_ERROR;
        const int32_t length = uset_getItem(tailored.get(), item, &start, &end, string.data(), int32_t(string.size()),
                                            &itemStatus);
        if (U_FAILURE(itemStatus))
            return false;
        if (length == 0 ? start <= 0x7E && end >= 0x20
                        : std::any_of(string.begin(), string.begin() + length,
                                      [](UChar unit) { return unit >= 0x20 && unit <= 0x7E; }))
            return false;
    }
    return true;
}

} // namespace

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view query)
{
    if (query.empty())
        return true;
    if (text.empty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::StringSearch search(foldedUnicodeOf(query), foldedUnicodeOf(text), &currentCollator(), nullptr, status);
    check(status, "searching text");
    const int32_t found = search.first(status);
    check(status, "searching text");
    return found != USEARCH_DONE;
}

struct LocalizedSearch::Prepared {
    struct CloseCollator {
        void operator()(UCollator* collator) const { ucol_close(collator); }
    };
    struct CloseSearch {
        void operator()(UStringSearch* search) const { usearch_close(search); }
    };
    // The search reads the pattern and each text in place rather than copying them, so both live
    // here; the text buffers are reused, so a look allocates nothing once they have grown to the
    // longest text.
    std::u16string pattern;
    std::u16string converted;
    std::u16string folded;
    // Its own collator, so that a change of locale on this thread cannot pull it away.
    std::unique_ptr<UCollator, CloseCollator> collator;
    std::unique_ptr<UStringSearch, CloseSearch> search;
    // The query in small letters when a byte search gives the collator's answers for printable
    // ASCII texts; empty when every text goes through the collator.
    std::string asciiPattern;
    std::string asciiLowered;

    // Whether `text` holds `asciiPattern`, or nothing when `text` is not all printable ASCII.
    std::optional<bool> foundInAscii(std::string_view text)
    {
        asciiLowered.resize(text.size());
        for (std::size_t index = 0; index < text.size(); ++index) {
            const char c = text[index];
            if (!isPrintableAscii(c))
                return std::nullopt;
            asciiLowered[index] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
        return std::string_view(asciiLowered).find(asciiPattern) != std::string_view::npos;
    }

    // `text` case-folded as foldedUnicodeOf does, in `folded`; its length.
    int32_t fold(std::string_view text)
    {
        // UTF-16 never takes more units than UTF-8 takes bytes.
        if (converted.size() < text.size())
            converted.resize(text.size());
        UErrorCode status = U_ZERO_ERROR;
        int32_t convertedLength = 0;
        u_strFromUTF8WithSub(converted.data(), static_cast<int32_t>(converted.size()), &convertedLength, text.data(),
                             static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        check(status, "searching text");
        // Folding can lengthen the text (one letter becomes up to three); the second try has room.
        for (int attempt = 0; attempt < 2; ++attempt) {
            status = U_ZERO_ERROR;
            const int32_t length = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), converted.data(),
                                                 convertedLength, U_FOLD_CASE_DEFAULT, &status);
            if (status != U_BUFFER_OVERFLOW_ERROR) {
                check(status, "searching text");
                return length;
            }
            folded.resize(static_cast<std::size_t>(length));
        }
        throw std::runtime_error("searching text: folding did not fit");
    }
};

LocalizedSearch::LocalizedSearch(std::string_view query)
{
    if (query.empty())
        return;
    auto prepared = std::make_unique<Prepared>();
    const icu::UnicodeString pattern = foldedUnicodeOf(query);
    prepared->pattern.assign(pattern.getBuffer(), static_cast<std::size_t>(pattern.length()));
    UErrorCode status = U_ZERO_ERROR;
    prepared->collator.reset(ucol_open(collationLocale().getName(), &status));
    check(status, "opening a collator");
    ucol_setStrength(prepared->collator.get(), UCOL_SECONDARY);
    ucol_setAttribute(prepared->collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    check(status, "opening a collator");
    // A search needs some text to begin with; each look replaces it.
    static constexpr char16_t placeholder[] = u" ";
    prepared->search.reset(usearch_openFromCollator(prepared->pattern.data(),
                                                    static_cast<int32_t>(prepared->pattern.size()), placeholder, 1,
                                                    prepared->collator.get(), nullptr, &status));
    check(status, "searching text");
    if (std::all_of(query.begin(), query.end(), isPrintableAscii) && bytesCollateAsThemselves(prepared->collator.get()))
        std::transform(query.begin(), query.end(), std::back_inserter(prepared->asciiPattern),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    m_prepared = std::move(prepared);
}

LocalizedSearch::~LocalizedSearch() = default;

bool LocalizedSearch::foundIn(std::string_view text)
{
    if (!m_prepared)
        return true;
    if (text.empty())
        return false;
    if (!m_prepared->asciiPattern.empty())
        if (const auto found = m_prepared->foundInAscii(text))
            return *found;
    const int32_t length = m_prepared->fold(text);
    UErrorCode status = U_ZERO_ERROR;
    usearch_setText(m_prepared->search.get(), m_prepared->folded.data(), length, &status);
    check(status, "searching text");
    const int32_t found = usearch_first(m_prepared->search.get(), &status);
    check(status, "searching text");
    return found != USEARCH_DONE;
}

} // namespace tarvik::text
