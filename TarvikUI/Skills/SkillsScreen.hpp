#pragma once

#include "TarvikUI/Skills/GitHubReader.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikUI/Skills/SkillImporter.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// The phone-style screen of the person's skills: open one in the editor, write a new one, or
// import skills from a pasted link. The list belongs to the owner and comes in as a binding.
struct TarvikSkillsScreen {
    tarvik::views::Binding<std::vector<TarvikSkill>> skills;
    std::function<void()> onBack = [] {};
    // What imports read through; the owner's HTTP client.
    tarvik::github::Reader importer;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // Whether the import field holds anything once spaces and tabs at its ends are left out.
    static bool canImport(const std::string& importField);
    // The list after accepting imports: each one replaces the imported skills with its command and
    // goes to the end as a new skill; written and built-in skills stay.
    static std::vector<TarvikSkill> merged(std::vector<TarvikSkill> skills,
                                           const std::vector<TarvikSkillImport>& imports);
    // The row of one skill, and one of the action rows.
    static tarvik::views::View skillRow(const tarvik::views::ViewContext& context, const TarvikSkill& skill);
    static tarvik::views::View actionRow(const tarvik::views::ViewContext& context, const std::string& icon,
                                         const std::string& title, std::function<void()> action);
};
