#pragma once

#include "TarvikMacApp/Skills/OrbSkillIntakeSheet.hpp"
#include "TarvikUI/Skills/GitHubReader.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

class TarvikMacModel;

// The sheet in which the person browses skills to give to one agent: the 23 built-in skills and
// their own, searched by name and summary. A card opens the skill's page; the intake sheet adds
// skills of their own. Giving a skill is the caller's `onAdd`.
struct TarvikOrbSkillLibrary {
    enum class Tab { library, mine };
    using Adding = TarvikOrbSkillAdding;

    TarvikMacModel* model = nullptr;
    // Names of the skills the agent already carries.
    std::set<std::string> alreadyOn;
    std::function<void(const TarvikSkill&)> onAdd = [](const TarvikSkill&) {};
    std::function<void()> onClose = [] {};
    // Where the intake reads repositories from.
    tarvik::github::Hosts gitHubHosts;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The skills of a tab whose name, or else summary, holds the search text (spaces and tabs at
    // the ends left out), ignoring case.
    static std::vector<TarvikSkill> shown(const std::vector<TarvikSkill>& source, const std::string& search);
};
