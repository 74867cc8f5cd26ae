#pragma once

#include "TarvikUI/Skills/Skill.hpp"

#include <vector>

namespace tarvik {
class UserDefaults;
}

// The phone-style front end's skills: the three sample skills and the person's own, kept in user
// defaults under "tarvik.skills.user".
namespace TarvikSkillCatalog {

// The sample skills not replaced by one of the person's with the same command, then the person's
// own in stored order. Missing or unreadable data gives the sample skills alone.
std::vector<TarvikSkill> load(const tarvik::UserDefaults& defaults);
// Stores the written and imported skills of `skills`; built-in ones come back from the samples.
void save(const std::vector<TarvikSkill>& skills, tarvik::UserDefaults& defaults);

} // namespace TarvikSkillCatalog
