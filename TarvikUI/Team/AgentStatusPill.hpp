#pragma once

#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/View.hpp"

// A capsule that says whether one agent is working: a status dot and the status word, in the
// agent's accent while it works (the dot breathing unless motion is reduced), in the tertiary text
// colour while it is idle.
struct TarvikAgentStatusPill {
    TarvikAgentLook look;
    bool working = false;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The accent of the look in the colour scheme.
    static tarvik::views::Color accent(const TarvikAgentLook& look, tarvik::views::ColorScheme scheme);
    // The breathing dot's opacity at `seconds` of the frame's date: 0.9 at each whole period of 1.4
    // seconds, 0.35 half way through. Every dot reads the same clock, so they breathe in step.
    static double breathingOpacity(double seconds);
};
