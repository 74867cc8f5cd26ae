/*
 * Trims white space from both ends of UTF-8 text by moving two offsets inwards and returning a
 * view of what lies between, into the caller's storage. ASCII bytes are judged directly, and other
 * bytes are decoded with ICU.
 */
#include "TarvikMacApp/OrbMarkdown/Characters.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tarvik::orb {

namespace {

// The tab is a control character in Unicode, so it is named apart. Malformed UTF-8 decodes to a
// negative value, which counts as text and stops the trimming.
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
        // Nearly every byte met is plain ASCII, whose only white space is the space and the tab.
        if (const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(start)]); byte < 0x80) {
            if (byte != ' ' && byte != '\t')
                break;
            ++start;
            continue;
        }
        std::int32_t next = start;
        UChar32 codePoint = 0;
        U8_NEXT(text.data(), next, length, codePoint);
        if (!isWhitespaceCodePoint(codePoint))
            break;
        start = next;
    }
    std::int32_t end = length;
    // Stopping at `start` makes text of white space alone an empty view.
    while (end > start) {
        if (const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(end - 1)]); byte < 0x80) {
            if (byte != ' ' && byte != '\t')
                break;
            --end;
            continue;
        }
        std::int32_t previous = end;
        UChar32 codePoint = 0;
        U8_PREV(text.data(), 0, previous, codePoint);
        if (!isWhitespaceCodePoint(codePoint))
            break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

} // namespace tarvik::orb
