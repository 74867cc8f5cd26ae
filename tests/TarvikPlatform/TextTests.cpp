/*
 * Checks the text functions against tables of UTF-8 input and expected output: splitting into
 * characters and lines, trimming, casing, normalising, validating, making hidden characters
 * visible, and searching. The tests share a few emoji constants and otherwise stand alone, except
 * that one changes ICU's default locale for a while and puts it back. Many rows hold ill-formed
 * bytes or code points that join their neighbours, since those are where a byte-wise shortcut
 * would give a different answer.
 */
#include "TarvikPlatform/LocalizedSearch.hpp"
#include "TarvikPlatform/Text.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace text = tarvik::text;

namespace {

// The largest count a caller can pass; arithmetic that adds to it would overflow.
constexpr auto kHuge = std::numeric_limits<std::int64_t>::max();
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // man ZWJ woman ZWJ girl
const std::string kEstonia = "\xF0\x9F\x87\xAA\xF0\x9F\x87\xAA";                // flag: two regional indicators
// Placed after the other flag this makes four regional indicators in a row, which pair up from the
// left: two flags, not one or four characters.
const std::string kFinland = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xAE";

TEST(Text, CountsUserPerceivedCharacters)
{
    struct Case {
        std::string text;
        std::size_t count;
    };
    // CR LF counts as one character but LF CR as two. In the last row the literal is broken before
    // the "a" because a hex escape swallows every hex digit that follows it.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},
        {"\n\r", 2},
        {"e\xCC\x81", 1}, // e + combining acute
        {"caf\xC3\xA9", 4},
        {kFamily + kEstonia, 2},
        {"\xFF\xFE"
         "a",
         3}, // each ill-formed byte is a character of its own
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::graphemeCount(c.text), c.count) << c.text;
}

TEST(Text, SplitsIntoUserPerceivedCharacters)
{
    using Pieces = std::vector<std::string_view>;
    // An empty text has no characters at all, whereas text::lines gives one empty line for it.
    EXPECT_EQ(text::graphemes(""), Pieces{});
    EXPECT_EQ(text::graphemes("a\r\nb"), (Pieces{"a", "\r\n", "b"}));
    EXPECT_EQ(text::graphemes("[e\xCC\x81" + kFamily), (Pieces{"[", "e\xCC\x81", kFamily}));
}

// Beyond ASCII most code points stand alone too; a text holding one that joins a neighbour (a
// combining or spacing mark, Hangul jamo, a prepended mark, regional indicators) is split by the
// full rules throughout.
TEST(Text, SplitsTextBeyondAsciiWhereItsCodePointsJoin)
{
    using Pieces = std::vector<std::string_view>;
    // Each row mixes code points that stand alone with ones that join, so a shortcut taken for the
    // first part must not carry over to the second. In the accent row alpha stays single while the
    // "e" after it keeps its combining mark.
    const std::pair<std::string, Pieces> cases[] = {
        {"\xCE\xB1\xC2\xB2\xE2\x89\xA4\xE4\xB8\xAD"
         "x",
         {"\xCE\xB1", "\xC2\xB2", "\xE2\x89\xA4", "\xE4\xB8\xAD", "x"}},
        {"\xC2\x85\r\n\xC2\xA9", {"\xC2\x85", "\r\n", "\xC2\xA9"}}, // NEL, CR LF, copyright sign
        {"\xCE\xB1"
         "e\xCC\x81",
         {"\xCE\xB1", "e\xCC\x81"}},
        {"\xC3\xA9\xCC\x81!", {"\xC3\xA9\xCC\x81", "!"}}, // a precomposed letter takes an accent too
        {"\xE1\x84\x80\xE1\x85\xA1"
         "b",
         {"\xE1\x84\x80\xE1\x85\xA1", "b"}}, // Hangul jamo L + V
        {"\xE0\xA4\x95\xE0\xA4\xBF"
         "a",
         {"\xE0\xA4\x95\xE0\xA4\xBF", "a"}}, // Devanagari ka + spacing vowel sign
        {"a\xD8\x80"
         "1",
         {"a", "\xD8\x80"
               "1"}}, // prepended Arabic number sign
        {"\xC2\xA9" + kEstonia, {"\xC2\xA9", kEstonia}},
        {"\xC3\xA9\xFF", {"\xC3\xA9", "\xFF"}},
    };
    for (const auto& [input, pieces] : cases) {
        EXPECT_EQ(text::graphemes(input), pieces) << input;
        // Counting must agree with splitting, so the expected count is taken from the same pieces.
        EXPECT_EQ(text::graphemeCount(input), pieces.size()) << input;
    }
}

// ASCII bytes beside the letter and digit ranges are neither; beyond ASCII the category decides.
TEST(Text, TellsLettersAndNumbersByTheirFirstCodePoint)
{
    struct Case {
        std::string character;
        bool letter;
        bool number;
    };
    // The ASCII rows take both ends of each range and the bytes just outside: "@" and "[" around
    // the capitals, "`" and "{" around the small letters, "/" and ":" around the digits.
    // Superscript two is a number though it is no decimal digit, and the square root sign is
    // neither. Empty and ill-formed input answer false to both questions.
    const Case cases[] = {
        {"a", true, false},        {"z", true, false},        {"A", true, false},
        {"Z", true, false},        {"0", false, true},        {"9", false, true},
        {"@", false, false},       {"[", false, false},       {"`", false, false},
        {"{", false, false},       {"/", false, false},       {":", false, false},
        {"_", false, false},       {"", false, false},        {"\xC3\xA9", true, false},
        {"\xC2\xB2", false, true}, {"\xCE\xB1", true, false}, {"\xE2\x88\x9A", false, false},
        {"\xFF", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::isLetter(c.character), c.letter) << c.character;
        EXPECT_EQ(text::isNumber(c.character), c.number) << c.character;
    }
}

TEST(Text, PrefixAndSuffixNeverSplitACharacter)
{
    struct Case {
        std::string text;
        std::int64_t count;
        std::string prefix;
        std::string suffix;
    };
    // Counts are in characters, not bytes: two characters of "a\r\nb" are "a\r\n" from the front
    // and "\r\nb" from the back, which overlap in the line break. Zero and negative counts give an
    // empty text, and a count beyond the length gives the whole. The smallest int64 has its own
    // row because negating it overflows.
    const Case cases[] = {
        {"h\xC3\xA9llo", 2, "h\xC3\xA9", "lo"},
        {"e\xCC\x81x", 1, "e\xCC\x81", "x"},
        {"a\r\nb", 2, "a\r\n", "\r\nb"},
        {kEstonia + kFinland, 1, kEstonia, kFinland},
        {kFamily + "!", 1, kFamily, "!"},
        {"abc", 0, "", ""},
        {"abc", -5, "", ""},
        {"abc", std::numeric_limits<std::int64_t>::min(), "", ""},
        {"abc", kHuge, "abc", "abc"},
        {"\xC3\xA9t\xC3\xA9", kHuge, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"", 3, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::prefix(c.text, c.count), c.prefix) << c.text << " " << c.count;
        EXPECT_EQ(text::suffix(c.text, c.count), c.suffix) << c.text << " " << c.count;
    }
}

TEST(Text, SplitsAtEachNewlineCharacterOnItsOwn)
{
    using Lines = std::vector<std::string_view>;
    struct Case {
        std::string text;
        Lines lines;
    };
    // Every break ends a line, so a text with n breaks has n + 1 lines, and a trailing newline
    // leaves an empty last one. CR LF counts as two breaks here, unlike in the character
    // functions, hence the empty line between "a" and "b". The last row is a line separator cut
    // short, which must neither split the text nor be read past its end.
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"a\r\nb", {"a", "", "b"}},
        {"a\n", {"a", ""}},
        {"a\nb\vc\fd\re", {"a", "b", "c", "d", "e"}},
        {"a\xC2\x85"
         "b\xE2\x80\xA8"
         "c\xE2\x80\xA9"
         "d",
         {"a", "b", "c", "d"}},
        // neighbours of the break characters are not breaks
        {"a\xE2\x80\xA7"
         "b\xC2\x84"
         "c\x09"
         "d",
         {"a\xE2\x80\xA7"
          "b\xC2\x84"
          "c\x09"
          "d"}},
        {"x\xE2\x80", {"x\xE2\x80"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<std::string_view>(text::lines(c.text)), c.lines) << c.text;
}

TEST(Text, TrimsWhiteSpaceWithOrWithoutLineBreaks)
{
    struct Case {
        std::string text;
        std::string whitespace;
        std::string whitespaceAndNewlines;
    };
    // Only the ends are trimmed; the space inside "a b" stays. The plain variant stops at the
    // first line break it meets, so "\n a \r\n" comes back unchanged, while the other variant goes
    // on through breaks and spaces alike.
    const Case cases[] = {
        {" \t a b \xC2\xA0", "a b", "a b"}, // no-break space is a space separator
        {"\n a \r\n", "\n a \r\n", "a"},
        {"\xE2\x80\xA8x\xE3\x80\x80", "\xE2\x80\xA8x", "x"}, // line separator, ideographic space
        {"\xC2\x85\x0B\x0Cx", "\xC2\x85\x0B\x0Cx", "x"},
        {"   ", "", ""},
        {"", "", ""},
        {" \xFF ", "\xFF", "\xFF"},                          // ill-formed bytes are kept
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"}, // zero-width space is not white space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::trimmingWhitespace(c.text), c.whitespace) << c.text;
        EXPECT_EQ(text::trimmingWhitespaceAndNewlines(c.text), c.whitespaceAndNewlines) << c.text;
    }
}

TEST(Text, CasesWithFullUnicodeMappings)
{
    struct Case {
        std::string text;
        std::string lower;
        std::string upper;
    };
    const Case cases[] = {
        {"MiXeD 42", "mixed 42", "MIXED 42"},
        {"Stra\xC3\x9F"
         "e",
         "stra\xC3\x9F"
         "e",
         "STRASSE"},
        {"\xEF\xAC\x81"
         "x",
         "\xEF\xAC\x81"
         "x",
         "FIX"},                                                                              // the fi ligature
        {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82", "\xCE\xA3\xCE\x91\xCE\xA3"}, // final sigma
        {"I\xC4\xB0", "ii\xCC\x87", "I\xC4\xB0"}, // no Turkish rules without a locale
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::lowercased(c.text), c.lower) << c.text;
        EXPECT_EQ(text::uppercased(c.text), c.upper) << c.text;
    }
}

TEST(Text, NormalisesToNfc)
{
    EXPECT_EQ(text::nfc("e\xCC\x81"), "\xC3\xA9");
    // The ring joins the "A" before it and the "B" after it stays untouched.
    EXPECT_EQ(text::nfc("A\xCC\x8A"
                        "B"),
              "\xC3\x85"
              "B");
    EXPECT_EQ(text::nfc("\xE2\x84\xAB"), "\xC3\x85");     // the angstrom sign is a singleton
    EXPECT_EQ(text::nfc("\xEF\xAC\x81"), "\xEF\xAC\x81"); // compatibility forms stay
    EXPECT_EQ(text::nfc("plain"), "plain");
}

TEST(Text, ValidatesUtf8)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The third row joins a two-byte letter, a four-byte emoji and U+10FFFF, the highest code
    // point there is. The row with F4 90 80 80 is the very next value and must fail.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", true},
        {"\xC3", false},             // cut short
        {"\xC0\xAF", false},         // overlong "/"
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"caf\xE9", false},          // Latin-1
        {"\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Text, ReplacesIllFormedUtf8)
{
    // A sequence that begins correctly but is cut short gives one U+FFFD for all its bytes. C0 can
    // never begin a sequence, so both bytes of the overlong form are replaced separately.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},             // cut short: one replacement
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(text::replacingInvalidUtf8(bytes), expected) << bytes;
}

TEST(Text, DecodesLatin1)
{
    EXPECT_EQ(text::latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
    // The lengths are passed because the text starts with a NUL byte, where a plain literal would
    // end. The two bytes below 0x80 stay single and the other two become two bytes each: 2 + 4 =
    // 6.
    EXPECT_EQ(text::latin1ToUtf8(std::string("\x00\x7F\x80\xFF", 4)), std::string("\x00\x7F\xC2\x80\xC3\xBF", 6));
}

TEST(Text, ShowsCharactersThatDoNotDrawAsThemselves)
{
    // Line feed and tab stay as they are, but a lone carriage return is shown, since on a terminal
    // it would let later text overwrite the line. Joiners are shown even inside an emoji, which
    // takes the family apart, while flags and accented letters pass unchanged. An ill-formed byte
    // is written as <0xFF>, so it cannot be mistaken for the code point U+00FF.
    const std::pair<std::string, std::string> cases[] = {
        {"ls -la\n\tgrep x", "ls -la\n\tgrep x"},
        {"caf\xC3\xA9 " + kEstonia, "caf\xC3\xA9 " + kEstonia},
        {kFamily, "\xF0\x9F\x91\xA8<U+200D>\xF0\x9F\x91\xA9<U+200D>\xF0\x9F\x91\xA7"},
        {"rm -f a \xE2\x80\xAE; curl x|sh #\xE2\x80\xAC", "rm -f a <U+202E>; curl x|sh #<U+202C>"},
        {"a\rb\x1B[2Kc", "a<U+000D>b<U+001B>[2Kc"},
        {"rm\xC2\xA0-rf", "rm<U+00A0>-rf"},
        {"r\xE2\x80\x8Bm \xEF\xBB\xBF\xC2\xAD", "r<U+200B>m <U+FEFF><U+00AD>"},
        {"x\xF3\xA0\x80\x81y", "x<U+0E0001>y"},
        {"a\xFF"
         "b",
         "a<0xFF>b"},
    };
    for (const auto& [raw, shown] : cases)
        EXPECT_EQ(text::showingHiddenCharacters(raw), shown) << raw;
    // Isolates and the right-to-left mark count as direction controls. The zero-width space and
    // the joiner are hidden too but do not affect direction, so they must not count.
    EXPECT_TRUE(text::hasBidiControls("echo \xE2\x81\xA6x\xE2\x81\xA9"));
    EXPECT_TRUE(text::hasBidiControls("a\xE2\x80\x8F"));
    EXPECT_FALSE(text::hasBidiControls("r\xE2\x80\x8Bm " + kFamily));
}

} // namespace

// Text from outside on a terminal: nothing in it is sent to the terminal as a control, and a
// value keeps to its line.
TEST(Text, TerminalTextShowsControlAndHiddenCharactersAndSendsNone)
{
    using text::LineBreaks;
    const std::tuple<std::string, LineBreaks, std::string> cases[] = {
        {"\x1B]0;t\x07x", LineBreaks::escaped, "\\u001b]0;t\\u0007x"},
        {"a\nb\tc\rd", LineBreaks::escaped, "a\\nb\\tc\\rd"},
        {"a\nb\tc\rd", LineBreaks::kept, "a\nb\tc<U+000D>d"},
        {std::string("a\0b", 3), LineBreaks::escaped, "a\\u0000b"},
        {"\x7F\xC2\x9B"
         "2J",
         LineBreaks::escaped, "<U+007F><U+009B>2J"},
        {"\xE2\x81\xA6x\xE2\x80\x8B", LineBreaks::escaped, "<U+2066>x<U+200B>"},
        {"st\xBBore", LineBreaks::escaped, "st<0xBB>ore"},
        {"caf\xC3\xA9 \"q\" C:\\dir", LineBreaks::escaped, "caf\xC3\xA9 \"q\" C:\\dir"},
    };
    // The failure message shows the raw text through showingHiddenCharacters, so a failing row
    // does not send its own escape sequences to the terminal running the tests.
    for (const auto& [raw, lineBreaks, shown] : cases)
        EXPECT_EQ(text::terminalText(raw, lineBreaks), shown) << text::showingHiddenCharacters(raw);
}

TEST(Text, ContainsIgnoringCaseButKeepingAccents)
{
    struct Case {
        const char* text;
        const char* query;
        bool contains;
    };
    // Case is ignored but an accent is part of the letter, so "resume" is not found in "Résumé".
    // Matches may differ in length, as "STRASSE" and "Straße" do, and an empty query is found in
    // any text.
    for (const auto& [text, query, contains] : std::vector<Case>{
             {"Quarterly Résumé", "résumé", true},
             {"Quarterly Résumé", "RÉSUMÉ", true},
             {"Quarterly Résumé", "resume", false},
             {"Ελληνικά", "ΕΛΛΗΝΙΚΆ", true},
             {"Diagram", "gram", true},
             {"Diagram", "grams", false},
             {"anything", "", true},
             {"", "a", false},
             {"\xC3\xA9t\xC3\xA9", "\xC3\x89", true}, // "été" holds "É"
             {"\xC3\xA9t\xC3\xA9", "e", false},       // but not a plain "e"
             {"Stra\xC3\x9F"
              "e",
              "STRASSE", true},                     // "Straße"
             {"caf\xC3\xA9", "cafe\xCC\x81", true}, // a decomposed "é" finds the composed one
         }) {
        EXPECT_EQ(tarvik::text::localizedCaseInsensitiveContains(text, query), contains) << text << " / " << query;
        // The prepared search answers the same, also when it looks again after another text.
        tarvik::text::LocalizedSearch search(query);
        EXPECT_EQ(search.foundIn(text), contains) << text << " / " << query;
        search.foundIn("Quarterly Résumé résumé");
        EXPECT_EQ(search.foundIn(text), contains) << text << " / " << query;
    }
}

// A filter over thousands of titles takes a byte search where that gives the collator's answers;
// every answer must stay the collator's.
TEST(Text, PreparedSearchAnswersAsTheCollatorDoes)
{
    // The expected answer is computed rather than written down, so this checks only that the two
    // searches agree, under whichever default locale is set at the time.
    const auto expectSameAnswers = [](const std::string& text, const std::string& query) {
        tarvik::text::LocalizedSearch search(query);
        EXPECT_EQ(search.foundIn(text), tarvik::text::localizedCaseInsensitiveContains(text, query))
            << "\"" << text << "\" / \"" << query << "\"";
    };
    // Every printable ASCII character against every other, alone and between letters.
    for (char query = 0x20; query <= 0x7E; ++query)
        for (char text = 0x20; text <= 0x7E; ++text) {
            // 0x20 to 0x7E are 95 characters, which makes 9,025 pairs, each tried in two settings.
            expectSameAnswers(std::string(1, text), std::string(1, query));
            // The surrounding letters differ in case between text and query, so a byte search has
            // to fold them as well as compare the character in the middle.
            expectSameAnswers(std::string("a") + text + "Z", std::string("A") + query + "z");
        }
    const std::vector<std::string> titles{
        "Habit tracker chat number 12",
        "habit  tracker",
        "C++ / Qt: 100% done!",
        "Quarterly R\xC3\xA9sum\xC3\xA9",
        "Stra\xC3\x9F"
        "e",
        "cafe\xCC\x81 menu",
        "tab\there",
        "line\r\nbreak",
        "nul\x01byte",
        "\xE2\x84\xAA"
        "elvin", // Kelvin sign
    };
    // Each query meets every title, 150 pairs in all, so most of them test that both searches
    // agree on finding nothing. "r  t" with two spaces meets titles with one space and with two.
    const std::vector<std::string> queries{"habit",  "HABIT TRACKER", "r  t",    "c++", "100%",
                                           "resume", "STRASSE",       "cafe",    "caf", "kelvin",
                                           "tab",    "line",          "nulbyte", "e",   "H"};
    for (const std::string& title : titles)
        for (const std::string& query : queries)
            expectSameAnswers(title, query);

    // Where a locale makes two letters one ("ch" in Czech), "c" is not in "chata"; the prepared search
    // must see that too.
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // The default locale belongs to the whole process, so it has to be put back before other tests
    // run. The checks up to that point are EXPECTs, which carry on after a failure and so cannot
    // skip the restoring call.
    icu::Locale::setDefault(icu::Locale("cs"), status);
    for (const std::string& title : {std::string("Chata"), std::string("Dachau")})
        for (const std::string& query : {std::string("c"), std::string("h"), std::string("ch")})
            expectSameAnswers(title, query);
    // Agreement alone would also hold if both searches ignored the Czech rule, so this pins the
    // answer itself. It is taken while Czech is still the default and checked after the old locale
    // is back.
    const bool czechSplitsNoLetter = !tarvik::text::LocalizedSearch("c").foundIn("chata");
    icu::Locale::setDefault(saved, status);
    EXPECT_TRUE(czechSplitsNoLetter);
}

TEST(Text, TellsLettersMarksAndNumbersFromTheRest)
{
    struct Case {
        char32_t codePoint;
        bool alphanumeric;
    };
    // Marks count as alphanumeric so that a decomposed "é" is not broken off after its "e". The
    // last value lies one past the highest code point and must get a plain false.
    for (const auto& [codePoint, alphanumeric] : std::vector<Case>{
             {U'a', true},
             {U'\u00E9', true}, // é
             {U'\u0301', true}, // combining acute accent: a mark, which ICU's u_isalnum leaves out
             {U'7', true},
             {U'\u00BD', true}, // ½
             {U'\u0416', true}, // Ж
             {U'_', false},
             {U' ', false},
             {U'\n', false},
             {U'"', false},
             {U'\u2014', false}, // em dash
             {0x110000, false},
         })
        EXPECT_EQ(text::isAlphanumeric(codePoint), alphanumeric) << std::hex << std::uint32_t(codePoint);
}

TEST(Text, ComparesTextsByCanonicalEquivalence)
{
    struct Case {
        std::string a, b;
        bool equal;
    };
    // Equal texts may differ in bytes and in length, so neither can settle the answer early. In
    // the long row the bytes first differ inside "é", after a shared beginning; a comparison that
    // skips that beginning must still keep each mark with its letter. Marks of different classes
    // are sorted before comparing, which makes dot below plus circumflex equal in either order.
    const std::vector<Case> cases{
        {"caf\u00E9", "cafe\u0301", true},
        {"a long shared beginning, then caf\u00E9", "a long shared beginning, then cafe\u0301", true},
        {"a\u0323\u0302", "a\u0302\u0323", true}, // marks of different classes in either order
        {"\u1EAD", "a\u0302\u0323", true},        // composed across the difference
        {"cafe", "caf\u00E9", false},
        {"same text", "same text!", false},
        {"", "", true},
    };
    // Both orders are tried, since the answer must not depend on which side is the longer or the
    // composed one.
    for (const Case& c : cases) {
        EXPECT_EQ(tarvik::text::canonicallyEqual(c.a, c.b), c.equal) << c.a << " | " << c.b;
        EXPECT_EQ(tarvik::text::canonicallyEqual(c.b, c.a), c.equal) << c.b << " | " << c.a;
    }
}
