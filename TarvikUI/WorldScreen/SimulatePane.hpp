#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/SystemModel/TimeMachine.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <array>
#include <optional>
#include <string>

// The world screen's what-if pane: what stops when one chosen component fails, where the load of a
// number of users gathers, and, when the screen has one, how the last prediction of a change held
// up against what changed. It keeps nothing of its own: the chosen component and the user count
// are the screen's.
struct TarvikWorldSimulatePane {
    TarvikBrain brain;
    std::optional<TarvikPredictionCheck> lastCheck;
    // The component whose failure is shown; set by the chips, never cleared here.
    tarvik::views::Binding<std::optional<std::string>> failurePoint;
    tarvik::views::Binding<int> users;

    // The only user counts offered.
    static constexpr std::array<int, 4> userCounts{1000, 10000, 100000, 1000000};
    // A user count in thousands ("10K") or, from a million, in millions ("2M"), the rest dropped.
    static std::string shortCount(int users);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
