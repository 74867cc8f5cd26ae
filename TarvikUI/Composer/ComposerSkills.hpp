#pragma once

#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <string_view>
#include <vector>

// Stand-in for the part of the phone-style composer that deals with skills, until the composer is
// built: what shows above its field while a "/" command is typed, picking a skill into a chip,
// and the text sent with the chosen skills in front.
struct TarvikComposerSkills {
    tarvik::views::Binding<std::string> text;
    tarvik::views::Binding<std::vector<TarvikSkill>> chips;
    std::vector<TarvikSkill> skills;

    // The hint card of the skill the command names; else, while a command is typed, the picker of
    // the skills it may mean; else nothing.
    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // Takes the typed command out of the text, trims spaces at both ends, and adds the skill as a
    // chip unless a chip with its id is there.
    void apply(const TarvikSkill& skill) const;
    // Each chip's "/" command in front of the text, separated by single spaces and followed by one.
    static std::string outgoing(const std::vector<TarvikSkill>& chips, std::string_view text);
};
