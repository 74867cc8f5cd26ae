/*
 * Answers any skill name with nothing, so callers have no note to show.
 */
#include "TarvikMacApp/AgentPage/SkillGlossary.hpp"

std::optional<std::string> TarvikSkillGlossary::note(std::string_view)
{
    return std::nullopt;
}
