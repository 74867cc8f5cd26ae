#pragma once

#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

// The pop-up list of skills the typed "/" command may mean; pressing a row picks that skill.
struct TarvikSkillPicker {
    std::vector<TarvikSkill> skills;
    std::function<void(const TarvikSkill&)> onSelect = [](const TarvikSkill&) {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// The card naming the one skill the typed command already points to.
struct TarvikSkillHintCard {
    TarvikSkill skill;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
