#pragma once

#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <string_view>

// The sheet in which one skill is written or changed: its name (its command follows the name),
// summary and instructions. It works on copies of the texts and reports the outcome through its
// actions; an imported skill keeps the name and command it came with, a built-in one cannot be
// deleted.
struct TarvikSkillEditor {
    TarvikSkill original;
    std::function<void(const TarvikSkill&)> onSave = [](const TarvikSkill&) {};
    // Called with `original` once the person confirms.
    std::function<void(const TarvikSkill&)> onDelete = [](const TarvikSkill&) {};
    std::function<void()> onDismiss = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The command a typed name gives.
    static std::string command(std::string_view name);
    static bool canSave(const TarvikSkill& original, std::string_view name, std::string_view instructions);
    // The skill Save hands on for the typed texts.
    static TarvikSkill saved(const TarvikSkill& original, std::string_view name, std::string_view summary,
                             std::string_view instructions);
};
