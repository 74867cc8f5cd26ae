#include "TarvikUI/Dialog/CodeBlock.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/StatusGlyph.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;

namespace {

// The spaces in `text`, eight bytes at a time: a long source is counted before it is cut.
std::size_t codeBlockSpaceCount(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        word ^= ones * ' ';
        // The high bit of each byte that was a space, and of no other.
        const std::uint64_t spaces = ~(((word & low7) + low7) | word | low7);
        // Each flag moved to the low bit of its byte, and the bytes summed in the top one.
        count += static_cast<std::size_t>(((spaces >> 7) * ones) >> 56);
    }
    for (; at < text.size(); ++at)
        count += text[at] == ' ' ? 1 : 0;
    return count;
}

bool codeBlockIsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point starting at `at` and its length in bytes; an ill-formed byte is one U+FFFD.
std::pair<char32_t, std::size_t> codeBlockCodePointAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {0xFFFD, 1};
    }
    if (at + length > text.size())
        return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!codeBlockIsContinuation(byte))
            return {0xFFFD, 1};
        value = (value << 6) | (byte & 0x3F);
    }
    // Overlong forms and surrogates are ill-formed too.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return {0xFFFD, 1};
    return {value, length};
}

// The start of the code point that ends at `end`.
std::size_t codeBlockCodePointStartBefore(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && codeBlockIsContinuation(static_cast<unsigned char>(text[start])))
        --start;
    if (codeBlockCodePointAt(text, start).second == end - start)
        return start;
    return end - 1;
}

bool codeBlockIsAsciiAlphanumeric(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
}

// Code is mostly ASCII, where letters and digits are the only letters, marks and numbers.
bool codeBlockIsAlphanumericAt(std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80)
        return codeBlockIsAsciiAlphanumeric(byte);
    return tarvik::text::isAlphanumeric(codeBlockCodePointAt(text, at).first);
}

// Whether `text` starts with `word` in either case (`word` in small letters).
bool codeBlockStartsWithFolded(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) | 0x20) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

bool codeBlockIsKeyword(std::string_view core)
{
    // Every keyword is two to six small letters; most pieces are turned away before any comparing,
    // and the rest are compared only with the keywords of their length.
    constexpr std::size_t longest = 6;
    if (core.size() < 2 || core.size() > longest || core[0] < 'a' || core[0] > 'z')
        return false;
    static const auto byLength = [] {
        std::array<std::vector<std::string_view>, longest + 1> table;
        for (const std::string_view keyword : TarvikCodeBlock::keywords)
            table[keyword.size()].push_back(keyword);
        return table;
    }();
    const auto& sameLength = byLength[core.size()];
    return std::any_of(sameLength.begin(), sameLength.end(), [core](std::string_view keyword) {
        return keyword[0] == core[0] && std::memcmp(keyword.data(), core.data(), core.size()) == 0;
    });
}

locale_t codeBlockCLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// Whether `text` starts as a double can: white space, a sign, a dot, a digit, "inf" or "nan". Most
// words fail here, before the copy the parse needs.
bool codeBlockMayReadAsNumber(std::string_view text)
{
    if (text.empty())
        return false;
    const auto first = static_cast<unsigned char>(text[0]);
    if ((first >= '0' && first <= '9') || first == '.' || first == '+' || first == '-' || first == ' ' ||
        (first >= '\t' && first <= '\r'))
        return true;
    const auto folded = static_cast<unsigned char>(first | 0x20);
    return (folded == 'i' && codeBlockStartsWithFolded(text, "inf")) ||
           (folded == 'n' && codeBlockStartsWithFolded(text, "nan"));
}

// `TarvikCodeBlock::core` of `piece`, found without decoding where the bytes it passes over are
// ASCII, as they nearly always are in code.
std::string_view codeBlockCore(std::string_view piece)
{
    std::size_t start = 0;
    std::size_t end = piece.size();
    while (start < end && static_cast<unsigned char>(piece[start]) < 0x80 &&
           !codeBlockIsAsciiAlphanumeric(static_cast<unsigned char>(piece[start])))
        ++start;
    while (end > start && static_cast<unsigned char>(piece[end - 1]) < 0x80 &&
           !codeBlockIsAsciiAlphanumeric(static_cast<unsigned char>(piece[end - 1])))
        --end;
    const bool passedOnlyAscii = (start == end || static_cast<unsigned char>(piece[start]) < 0x80) &&
                                 (end == start || static_cast<unsigned char>(piece[end - 1]) < 0x80);
    return passedOnlyAscii ? piece.substr(start, end - start) : TarvikCodeBlock::core(piece);
}

TarvikCodeTone codeBlockToneOf(std::string_view piece)
{
    const std::string_view core = codeBlockCore(piece);
    if (codeBlockIsKeyword(core))
        return TarvikCodeTone::strong;
    if (piece.starts_with('"') || (codeBlockMayReadAsNumber(core) && TarvikCodeBlock::readsAsNumber(core)))
        return TarvikCodeTone::quiet;
    return TarvikCodeTone::plain;
}

} // namespace

std::string_view TarvikCodeBlock::core(std::string_view piece)
{
    std::size_t start = 0;
    while (start < piece.size()) {
        const auto byte = static_cast<unsigned char>(piece[start]);
        if (byte < 0x80) {
            if (codeBlockIsAsciiAlphanumeric(byte))
                break;
            ++start;
            continue;
        }
        const auto [codePoint, length] = codeBlockCodePointAt(piece, start);
        if (tarvik::text::isAlphanumeric(codePoint))
            break;
        start += length;
    }
    std::size_t end = piece.size();
    // An ASCII byte is a code point of its own: no need to look for where it starts.
    while (end > start && static_cast<unsigned char>(piece[end - 1]) < 0x80) {
        if (codeBlockIsAsciiAlphanumeric(static_cast<unsigned char>(piece[end - 1])))
            return piece.substr(start, end - start);
        --end;
    }
    while (end > start) {
        const std::size_t last = codeBlockCodePointStartBefore(piece, end);
        if (codeBlockIsAlphanumericAt(piece, last))
            break;
        end = last;
    }
    return piece.substr(start, end - start);
}

bool TarvikCodeBlock::readsAsNumber(std::string_view text)
{
    if (!codeBlockMayReadAsNumber(text))
        return false;
    // The parse wants a terminated text; short ones are copied onto the stack.
    std::array<char, 64> shortCopy;
    std::string longCopy;
    const char* terminated = nullptr;
    if (text.size() < shortCopy.size()) {
        std::copy(text.begin(), text.end(), shortCopy.begin());
        shortCopy[text.size()] = '\0';
        terminated = shortCopy.data();
    } else {
        longCopy.assign(text);
        terminated = longCopy.c_str();
    }
    char* end = nullptr;
    strtod_l(terminated, &end, codeBlockCLocale());
    return end == terminated + text.size();
}

std::vector<TarvikCodeBlock::Run> TarvikCodeBlock::runs(std::string_view source)
{
    if (source.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("colouring code of 4 GiB or more");
    std::vector<Run> result;
    // One run per space and one after the last: known up front, so a long text's runs are never moved.
    result.reserve(codeBlockSpaceCount(source) + 1);
    // Pieces are a few bytes long on average: a plain walk beats a library search per piece.
    std::size_t start = 0;
    for (std::size_t at = 0; at < source.size(); ++at) {
        if (source[at] != ' ')
            continue;
        // A space after a space (indentation, mostly) is a plain run of its own.
        const TarvikCodeTone tone = at == start ? TarvikCodeTone::plain
                                                : codeBlockToneOf(source.substr(start, at - start));
        result.push_back(Run{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(at + 1 - start), tone});
        start = at + 1;
    }
    result.push_back(Run{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(source.size() - start),
                         codeBlockToneOf(source.substr(start))});
    return result;
}

std::vector<TextRun> TarvikCodeBlock::highlighted(const ViewContext& context) const
{
    const std::vector<Run> pieces = runs(source);
    std::vector<TextRun> styled;
    styled.reserve(pieces.size());
    for (const Run& run : pieces) {
        TextRun piece = tarvikCodeRun(std::string(run.text(source)), run.tone, context);
        if (run.tone == TarvikCodeTone::strong)
            piece.font = TarvikTokens::Typography::code().withWeight(Font::Weight::semibold);
        styled.push_back(std::move(piece));
    }
    return styled;
}

View TarvikCodeBlock::body(ViewContext& context) const
{
    const Shape card = RoundedRectangle(14);
    return Text(highlighted(context))
        .font(TarvikTokens::Typography::code())
        .fixedSize(false, true)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(16)
        .background(card.fill(tarvik::themed(context, Colors::fillOnCanvas())))
        .overlay(card.stroke(tarvik::themed(context, Colors::border()), 1));
}

View TarvikErrorChip::body(ViewContext& context) const
{
    const Color inverseText = tarvik::themed(context, Colors::textInverse());
    std::vector<View> parts{
        View(TarvikStatusGlyph{TarvikStatusState::error, 14}).foregroundColor(inverseText),
        Text(message).font(TarvikTokens::Typography::rowTitle()).foregroundColor(inverseText),
        Spacer(),
    };
    if (actionTitle) {
        parts.push_back(Button(
            onAction,
            Text(*actionTitle).underline().font(TarvikTokens::Typography::rowTitle()).foregroundColor(inverseText)));
    }
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(parts))
        .padding(EdgeInsets{.top = 12, .leading = 16, .bottom = 12, .trailing = 16})
        .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::inverse())));
}
