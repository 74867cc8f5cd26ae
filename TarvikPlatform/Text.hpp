#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Unicode text operations on UTF-8 strings, done the way the person sees text: counts and cuts are
// in user-perceived characters (extended grapheme clusters), never bytes or code points.
// Ill-formed UTF-8 never crashes anything here; each ill-formed sequence counts as one character.
namespace tarvik::text {

// Number of user-perceived characters; "\r\n" and "e" + combining accent are one each.
std::size_t graphemeCount(std::string_view text);

// The characters themselves, in order, each a view into `text`.
std::vector<std::string_view> graphemes(std::string_view text);

// The first / last `count` characters. A count of zero or less gives "", a count past the end gives
// the whole text; a character is never split.
std::string prefix(std::string_view text, std::int64_t count);
std::string suffix(std::string_view text, std::int64_t count);

// The pieces of a text between the characters of the Unicode newline set (U+000A to U+000D,
// U+0085, U+2028, U+2029), each one a break on its own: "a\r\nb" gives "a", "", "b". A text ending
// in a break ends with an empty piece and the empty text gives one empty piece. The pieces are
// views into the text, found one at a time as they are read, so reading them takes no memory.
class Lines {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        iterator() = default;
        std::string_view operator*() const { return m_text.substr(m_start, m_end - m_start); }
        iterator& operator++();
        iterator operator++(int)
        {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.m_start == b.m_start; }

    private:
        friend class Lines;
        iterator(std::string_view text, std::size_t start);

        std::string_view m_text;
        std::size_t m_start = std::string_view::npos; // npos: past the last piece
        std::size_t m_end = 0;
    };

    explicit Lines(std::string_view text) : m_text(text) {}
    iterator begin() const { return iterator(m_text, 0); }
    iterator end() const { return {}; }
    // All pieces at once, for a reader that goes back and forth.
    operator std::vector<std::string_view>() const { return {begin(), end()}; }

private:
    std::string_view m_text;
};

inline Lines lines(std::string_view text)
{
    return Lines(text);
}
// The length in bytes of the newline character that starts at `at`, or 0 when none does.
std::size_t lineBreakLength(std::string_view text, std::size_t at);

// The pieces of `text` between the `separator` bytes, empty pieces left out.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator);

// Removes white space (Unicode space separators and U+0009) from both ends; line breaks stay.
std::string trimmingWhitespace(std::string_view text);
// Removes white space and line breaks (all Unicode separators, U+0009 to U+000D, U+0085).
std::string trimmingWhitespaceAndNewlines(std::string_view text);
// The same as a view into `text`, for readers that only look.
std::string_view trimmedOfWhitespaceAndNewlines(std::string_view text);
// Whether any character is white space or a line break, in the sense of the line above.
bool holdsWhitespaceOrNewline(std::string_view text);
// Removes ASCII spaces and tabs from both ends, and nothing else.
std::string_view trimmingSpacesAndTabs(std::string_view text);

// The parts with `separator` between each two.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

// Full Unicode case mapping without any locale's special rules ("ß" upper-cases to "SS").
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Whether `text` holds `query` as the current locale compares text: letter case is ignored,
// accents are not ("resume" is not found in "Résumé"). An empty query is held by every text.
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view query);

// Unicode normalisation form C.
std::string nfc(std::string_view text);
// Whether two texts are canonically equivalent: equal once both are in NFC ("é" precomposed equals
// "e" and a combining accent).
bool canonicallyEqual(std::string_view a, std::string_view b);

// The number of words as white space separates them: maximal runs of characters whose first code
// point lacks the Unicode White_Space property (tabs, line breaks, U+2028 and U+00A0 separate;
// U+200B does not). Counting stops at `limit`, for callers that only ask whether there are enough.
std::size_t whitespaceSeparatedCount(std::string_view text, std::size_t limit = SIZE_MAX);

// Letter and number tests of one user-perceived character, by its first code point's general
// category. Letters are the five letter categories; numbers are digits, letter numbers such as
// Roman numerals, and other numbers such as "²" or "½". Empty or ill-formed text is neither.
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
// Whether one code point is a letter, a mark or a number (general categories L, M and N). Marks
// count, unlike in ICU's u_isalnum, so an accent stays with the letter it sits on.
bool isAlphanumeric(char32_t codePoint);
// Whether the character's first code point has the Unicode Lowercase property ("a", "é", "ß", "ж").
bool isLowercase(std::string_view character);

// The text with its accents and other combining marks taken off: "Zoë" gives "Zoe". Case and
// width stay as they are.
std::string removingDiacritics(std::string_view text);

// The code points of the text one by one, each ill-formed sequence as U+FFFD. Unlike graphemes(),
// a joiner or direction mark inside a larger character is its own element here.
std::vector<char32_t> codePoints(std::string_view text);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Reads bytes as UTF-8, putting U+FFFD in place of each ill-formed sequence.
std::string replacingInvalidUtf8(std::string_view bytes);

// The text with every character that does not show as itself written out as "<U+XXXX>" (an
// ill-formed byte as "<0xXX>"): controls other than line feed and tab, format characters such as
// the bidirectional and zero-width ones, separators other than the plain space, and the other
// characters that draw nothing. Shown where a person must see exactly what the text is.
std::string showingHiddenCharacters(std::string_view text);

// How terminalText treats line breaks: a value on a line of its own shows its line feeds and tabs
// escaped, so that it cannot start a line of its own; a body printed as it is (a generated text,
// a tool's output) keeps them.
enum class LineBreaks { escaped, kept };

// Text from outside (a document, a file name, a service, a model) as it may be printed on a
// terminal: unable to steer it. Every character that does not show as itself, or byte that is not
// UTF-8, is written out as showingHiddenCharacters does; a value's line breaks and other controls
// are escaped as in a JSON string ("\n", "\u001b"). Every launch mode prints what it did not write
// itself through this one function.
std::string terminalText(std::string_view text, LineBreaks lineBreaks = LineBreaks::escaped);

// Whether the text holds a character that reorders how the text around it is drawn (U+202E and kin).
bool hasBidiControls(std::string_view text);

// Reads ISO-8859-1 bytes (every byte is the code point of its value) and returns UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

} // namespace tarvik::text
