#pragma once

#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class TarvikMacModel;

// The sheet in which the person lists, makes, edits and deletes teams. An edit copy reaches the
// team store only when it is saved; closing the sheet drops it.
struct TarvikOrbTeamsSheet {
    TarvikMacModel* model = nullptr;
    std::function<void()> onClose;
    // Called with an agent id to show that agent's page.
    std::function<void(const std::string&)> onOpenAgent;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // A name is read in one line beside the team's Edit and Delete buttons; a longer one is not saved.
    static constexpr std::size_t maximumNameLength = 80;
    static constexpr const char* nameTooLongSentence = "A team name holds at most 80 characters.";

    // A team's summary line: its members' names, and how many starting files it has.
    static std::string members(const TarvikOrbTeam& team);

private:
    using Editing = tarvik::views::Binding<std::optional<TarvikOrbTeam>>;

    tarvik::views::View list(const Editing& editing, const Editing& confirming) const;
    tarvik::views::View row(const TarvikOrbTeam& team, const Editing& editing, const Editing& confirming) const;
    tarvik::views::View editor(const TarvikOrbTeam& team, const Editing& editing,
                               tarvik::views::ViewContext& context) const;
    static tarvik::views::View member(const std::string& id, const TarvikOrbTeam& team, const Editing& editing);
    static std::string fileLabel(const TarvikOrbTeam& team);
};
