#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// Plain explanations of the skill words agent definitions use, for skills without a note of their
// own. Keys are lower case and in British spelling; a lookup lower-cases the word and does nothing
// else to it.
struct TarvikSkillGlossary {
    TarvikSkillGlossary() = delete;

    static std::optional<std::string> note(std::string_view skill);
    static const std::map<std::string, std::string, std::less<>>& notes();
};
