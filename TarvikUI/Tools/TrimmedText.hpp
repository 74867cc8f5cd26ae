#pragma once

#include "TarvikPlatform/Text.hpp"

#include <string>
#include <string_view>

// The readers of tool output trim every line they read; most lines are plain ASCII, which needs
// neither a copy nor a look-up of character categories.
namespace TarvikTrimmedText {

// The text without white space (as text::trimmingWhitespace sees it) at either end, as a view into it.
inline std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty() ||
        (static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80))
        return text;
    // Only white space comes off, so what is left starts at the first character that is not.
    const std::string rest = tarvik::text::trimmingWhitespace(text);
    return rest.empty() ? std::string_view() : text.substr(text.find(rest), rest.size());
}

} // namespace TarvikTrimmedText
