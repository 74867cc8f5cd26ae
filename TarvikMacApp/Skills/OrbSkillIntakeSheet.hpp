#pragma once

#include "TarvikUI/Skills/GitHubReader.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

class TarvikMacModel;

// The two ways the person adds skills of their own.
enum class TarvikOrbSkillAdding { fromRepository, withAmbrel };

// The sheet in which the person imports the skills of a repository or has a model write one up
// from a description, reads every skill in full, and accepts them with one button. It stores
// nothing: `onMade` gets what the person accepted.
struct TarvikOrbSkillIntakeSheet {
    TarvikMacModel* model = nullptr;
    TarvikOrbSkillAdding route = TarvikOrbSkillAdding::fromRepository;
    std::function<void(const std::vector<TarvikSkill>&)> onMade = [](const std::vector<TarvikSkill>&) {};
    std::function<void()> onClose = [] {};
    // Where repositories are read from.
    tarvik::github::Hosts gitHubHosts;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
