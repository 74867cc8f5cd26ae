#pragma once

#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// One skill in full as a sheet: what an agent carrying it is told, where an imported one came
// from, how to invoke it, and the caller's add and remove actions.
struct TarvikOrbSkillDetail {
    TarvikSkill skill;
    // Already on the agent: the add button is grey and does nothing.
    bool isOn = false;
    // The remove action applies to this skill.
    bool canRemove = false;
    // Absent: no add button.
    std::function<void()> onAdd = nullptr;
    std::function<void()> onRemove = nullptr;
    std::string removeTitle;
    std::function<void()> onClose = [] {};

    tarvik::views::View body() const;
};
