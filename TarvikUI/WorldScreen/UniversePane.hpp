#pragma once

#include "TarvikKit/Brain/Universe.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <vector>

// The world screen's pane of alternative versions: one card per universe with its measures on
// every axis of the comparison and a mark on each axis it leads, then how the first differs from
// the second. A card's work button hands its universe to the screen, whose alert asks what to do
// in it. With fewer than two universes there is nothing to compare and the pane says so.
struct TarvikWorldUniversePane {
    std::vector<TarvikUniverse> universes;
    // The universe whose work alert is open; set here, cleared by the alert.
    tarvik::views::Binding<std::optional<TarvikUniverse>> advancing;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
