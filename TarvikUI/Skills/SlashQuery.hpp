#pragma once

#include "TarvikUI/Skills/Skill.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The "/" command being typed at the end of the composer's text, and the skills it points to.
namespace TarvikSlashQuery {

struct Active {
    // Byte offset of the "/"; the command runs from there to the end of the text.
    std::size_t from = 0;
    // What follows the "/", possibly nothing.
    std::string query;
    friend bool operator==(const Active&, const Active&) = default;
};

// The command at the end of `text`: the last "/" at the start of the text or after white space,
// "(" or "[", followed by no white space up to the end.
std::optional<Active> active(std::string_view text);
// The skills whose command, or else whose name, contains the trimmed query, ignoring case; all of
// them for a blank query.
std::vector<TarvikSkill> filtered(const std::vector<TarvikSkill>& skills, std::string_view query);
// The one skill the typed command names: an exact command, or the only candidate whose command
// begins with the query.
std::optional<TarvikSkill> matchedHint(std::string_view text, const std::vector<TarvikSkill>& skills);

// Whether one character (its first code point) has the Unicode white-space property.
bool isWhiteSpace(std::string_view character);

} // namespace TarvikSlashQuery
