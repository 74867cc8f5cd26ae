/*
 * Turns typed text into a candidate web name and decides whether a code may be stored. Typed text
 * goes through normalisedName, and nameProblem then judges the result: length, edges, characters,
 * reserved names, and last, through asciiLabel, whether it survives a round trip through its
 * host-name form. isStorableCode joins that path with the short-code test, for callers that hold a
 * finished code. Nothing here keeps state; name lengths are counted in graphemes, host labels in
 * bytes.
 */
#include "TarvikKit/Sharing/ShareCodes.hpp"

#include "TarvikPlatform/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvik::shareCodes {
namespace {

// Compared whole and exactly. Lower case is enough, since nameProblem turns down upper-case
// letters before it searches here: "admin" is reserved, "admin2" is not.
constexpr std::array<std::string_view, 16> reservedNames{"www",    "api",    "app",    "admin", "mail", "docs",
                                                         "help",   "status", "tarvik", "a",     "cdn",  "assets",
                                                         "static", "dev",    "test",   "beta"};

// The character's code points; a character may be one or several.
std::vector<UChar32> codePointsOf(std::string_view character)
{
    std::vector<UChar32> points;
    const auto length = static_cast<std::int32_t>(character.size());
    // U8_NEXT moves the offset past the bytes it reads, so the loop has no step of its own.
    // Ill-formed UTF-8 gives a negative point, which the `first >= 0` tests below turn down.
    for (std::int32_t offset = 0; offset < length;) {
        UChar32 point = 0;
        U8_NEXT(character.data(), offset, length, point);
        points.push_back(point);
    }
    return points;
}

UChar32 firstCodePoint(std::string_view character)
{
    const auto points = codePointsOf(character);
    return points.empty() ? -1 : points.front();
}

// Judged by the first code point alone, so a base letter followed by combining marks still counts
// as a letter. The -1 of an empty character fails the test.
bool isNameLetter(std::string_view character)
{
    const UChar32 first = firstCodePoint(character);
    return first >= 0 && u_hasBinaryProperty(first, UCHAR_ALPHABETIC);
}

// Decimal digits of every script, and other numbers such as "½".
bool isNameNumber(std::string_view character)
{
    const UChar32 first = firstCodePoint(character);
    return first >= 0 && u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLowerCaseLetter(std::string_view character)
{
    if (!isNameLetter(character))
        return false;
    const auto points = codePointsOf(character);
    if (points.size() == 1 && u_hasBinaryProperty(points.front(), UCHAR_LOWERCASE))
        return true;
    if (text::lowercased(character) != character)
        return false;
    // A character of several code points has no single property to ask for, so it counts as cased
    // when uppercasing changes it. A letter without case, as in Han, ends here as false.
    const bool cased = (points.size() == 1 && u_hasBinaryProperty(points.front(), UCHAR_CASED)) ||
                       text::uppercased(character) != character;
    return cased;
}

struct IdnaDeleter {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

} // namespace

bool isShortCode(std::string_view code)
{
    return code.size() == shortCodeLength && code.find_first_not_of(shortCodeAlphabet) == std::string_view::npos;
}

std::string normalisedName(std::string_view typed)
{
    const std::string lower = text::lowercased(typed);
    std::string output;
    std::size_t count = 0;
    for (const std::string_view character : text::graphemes(lower)) {
        if (count == maxNameLength)
            break;
        if (isNameLetter(character) || isNameNumber(character)) {
            output += character;
            ++count;
        } else if (character == "-" || character == " " || character == "_") {
            // Looks at the output, not the input, so separators with dropped characters between
            // them still merge: "My  App_!_2" becomes "my-app-2". A hyphen at either edge stays
            // and is left for nameProblem to report.
            if (output.ends_with('-'))
                continue;
            output += '-';
            ++count;
        }
    }
    // One form of every character, so that a name and its look-alike of other code points are one.
    return text::nfc(output);
}

std::optional<std::string> asciiLabel(std::string_view name)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UIDNA, IdnaDeleter> idna(uidna_openUTS46(
        UIDNA_USE_STD3_RULES | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status));
    if (U_FAILURE(status))
        return std::nullopt;
    std::array<char, 256> ascii{};
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length = uidna_nameToASCII_UTF8(idna.get(), name.data(), static_cast<std::int32_t>(name.size()),
                                                       ascii.data(), static_cast<std::int32_t>(ascii.size()), &info,
                                                       &status);
    // Hyphens are judged by the name's own rule, which allows them inside a name in any number.
    const std::uint32_t hyphens = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    // Two channels report trouble: the status for a call that failed, such as a result too long
    // for the buffer, and info.errors for a name that breaks the UTS #46 rules. Both must be
    // checked.
    if (U_FAILURE(status) || (info.errors & ~hyphens) != 0 || length <= 0)
        return std::nullopt;
    std::string label(ascii.data(), static_cast<std::size_t>(length));
    // A dot would split the name into several labels. Other full stops, such as "。", are mapped to
    // "." and caught here too.
    if (label.size() > maxHostLabelBytes || label.find('.') != std::string::npos)
        return std::nullopt;
    // The host must name the name itself, not what it maps to ("½" maps to "1⁄2").
    std::array<char, 512> back{};
    UIDNAInfo backInfo = UIDNA_INFO_INITIALIZER;
    const std::int32_t backLength = uidna_nameToUnicodeUTF8(idna.get(), label.data(),
                                                            static_cast<std::int32_t>(label.size()), back.data(),
                                                            static_cast<std::int32_t>(back.size()), &backInfo, &status);
    // The mapping also lowercases, so "Abc" comes back as "abc" and gets no label, while "abc"
    // comes back unchanged and keeps its own.
    if (U_FAILURE(status) || backLength <= 0 ||
        std::string_view(back.data(), static_cast<std::size_t>(backLength)) != text::nfc(name))
        return std::nullopt;
    return label;
}

std::optional<NameProblem> nameProblem(std::string_view name)
{
    const auto characters = text::graphemes(name);
    // The length test must stay first: it guarantees that front() and back() below have a
    // character to read.
    if (characters.size() < minNameLength)
        return NameProblem::tooShort;
    if (characters.size() > maxNameLength)
        return NameProblem::tooLong;
    if (characters.front() == "-" || characters.back() == "-")
        return NameProblem::edgeHyphen;
    for (const std::string_view character : characters) {
        if (character != "-" && !isLowerCaseLetter(character) && !isNameNumber(character))
            return NameProblem::badCharacter;
    }
    if (std::find(reservedNames.begin(), reservedNames.end(), name) != reservedNames.end())
        return NameProblem::reserved;
    // One form of every character: a name written with other code points for the same letters
    // would be a look-alike of it.
    if (text::nfc(name) != name)
        return NameProblem::badCharacter;
    // A name is part of an address, so it must have a host-name form.
    if (!asciiLabel(name))
        return NameProblem::badCharacter;
    return std::nullopt;
}

bool isStorableCode(std::string_view code)
{
    // The short code is tested first because its upper-case letters would not survive
    // normalisation. A name must already be in its final form: "my-app" can be stored, "My App"
    // cannot.
    return isShortCode(code) || (normalisedName(code) == code && !nameProblem(code));
}

} // namespace tarvik::shareCodes
