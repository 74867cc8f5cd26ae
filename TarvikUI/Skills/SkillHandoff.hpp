#pragma once

#include "TarvikUI/Skills/Skill.hpp"

#include <string>
#include <string_view>
#include <vector>

// What a message hands the model when skills apply to it: a mandatory block of the skills to
// follow in front of the person's words.
namespace TarvikSkillHandoff {

// The "/" commands mentioned anywhere in `text`, without the "/", in order of first mention.
std::vector<std::string> mentionedCommands(std::string_view text);
// The text for the model: `text` unchanged when no skill applies, otherwise the skills block
// (the applied runnable skills, then those only mentioned, then the mentioned commands no skill
// carries) followed by the message.
std::string enrich(std::string_view text, const std::vector<TarvikSkill>& applied,
                   const std::vector<TarvikSkill>& catalog);

} // namespace TarvikSkillHandoff
