#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

struct TarvikModel;

// The catalogue of models agents can answer with. Models not connected to a provider are shown
// dimmed, marked "soon", and cannot be picked.
struct TarvikOrbModelList {
    // The display name of the chosen model; its row carries a checkmark.
    std::string chosen;
    std::function<void(const std::string&)> onPick;

    // One model's row, as the list and the self test draw it.
    tarvik::views::View row(const TarvikModel& model) const;

    tarvik::views::View body() const;
};
