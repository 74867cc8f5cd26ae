/*
 * Turns a typed skill command into a chip and builds the text sent with the chips. body() reads
 * the text binding and lets TarvikSlashQuery choose between hint card, picker and nothing. A pick
 * in the picker comes back through apply(), which rewrites the text and chips bindings, while
 * outgoing() works on its arguments alone.
 */
#include "TarvikUI/Composer/ComposerSkills.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Skills/SkillPicker.hpp"
#include "TarvikUI/Skills/SlashQuery.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>

using namespace tarvik::views;

View TarvikComposerSkills::body(ViewContext&) const
{
    const std::string typed = text.get();
    if (const std::optional<TarvikSkill> hint = TarvikSlashQuery::matchedHint(typed, skills))
        return View(TarvikSkillHintCard{*hint});
    const std::optional<TarvikSlashQuery::Active> active = TarvikSlashQuery::active(typed);
    if (!active)
        return EmptyView();
    // The callback can outlive this call, so it holds its own copy instead of `this`.
    const TarvikComposerSkills composer = *this;
    return View(TarvikSkillPicker{TarvikSlashQuery::filtered(skills, active->query),
                                  [composer](const TarvikSkill& skill) { composer.apply(skill); }});
}

void TarvikComposerSkills::apply(const TarvikSkill& skill) const
{
    std::string typed = text.get();
    if (const std::optional<TarvikSlashQuery::Active> active = TarvikSlashQuery::active(typed))
        typed.resize(active->from);
    text.set(std::string(tarvik::text::trimmingSpacesAndTabs(typed)));
    std::vector<TarvikSkill> chosen = chips.get();
    // Picking a skill twice still cuts its command from the text.
    if (std::ranges::find(chosen, skill.id, &TarvikSkill::id) == chosen.end()) {
        chosen.push_back(skill);
        chips.set(std::move(chosen));
    }
}

std::string TarvikComposerSkills::outgoing(const std::vector<TarvikSkill>& chips, std::string_view text)
{
    std::string sent;
    for (const TarvikSkill& chip : chips)
        sent += chip.slashToken() + " ";
    return sent + std::string(text);
}
