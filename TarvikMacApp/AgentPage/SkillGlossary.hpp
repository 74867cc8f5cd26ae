#pragma once

#include <optional>
#include <string>
#include <string_view>

// One-line explanations of well-known skill names, keyed by the lower-cased name. The glossary's
// entries come with the agent page; until then it knows no skill.
struct TarvikSkillGlossary {
    static std::optional<std::string> note(std::string_view skill);
};
