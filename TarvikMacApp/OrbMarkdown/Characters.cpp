#include "TarvikMacApp/OrbMarkdown/Characters.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tarvik::orb {

namespace {

std::int8_t categoryOfFirst(std::string_view character)
{
    if (character.empty())
        return U_UNASSIGNED;
    const auto first = static_cast<unsigned char>(character.front());
    if (first < 0x80)
        return u_charType(first);
    std::int32_t offset = 0;
    UChar32 codePoint = 0;
    U8_NEXT(character.data(), offset, static_cast<std::int32_t>(character.size()), codePoint);
    return codePoint < 0 ? std::int8_t{U_UNASSIGNED} : u_charType(codePoint);
}

bool isWhitespaceCodePoint(UChar32 codePoint)
{
    return codePoint == '\t' || (codePoint >= 0 && u_charType(codePoint) == U_SPACE_SEPARATOR);
}

} // namespace

std::string_view trimmedWhitespace(std::string_view text)
{
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 codePoint = 0;
        U8_NEXT(text.data(), next, length, codePoint);
        if (!isWhitespaceCodePoint(codePoint))
            break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 codePoint = 0;
        U8_PREV(text.data(), 0, previous, codePoint);
        if (!isWhitespaceCodePoint(codePoint))
            break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool isLetter(std::string_view character)
{
    const auto category = categoryOfFirst(character);
    return category >= U_UPPERCASE_LETTER && category <= U_OTHER_LETTER;
}

bool isNumber(std::string_view character)
{
    const auto category = categoryOfFirst(character);
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

} // namespace tarvik::orb
