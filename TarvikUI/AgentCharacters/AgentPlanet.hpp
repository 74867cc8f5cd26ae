#pragma once

#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikUI/AgentCharacters/PlanetMotion.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

// An agent's animated character: its look's figure on a square canvas redrawn every display frame,
// bobbing gently, its accessories running on a work clock that runs only while the agent works.
// Assistive technologies meet it as one element: the agent's name and role, and working or idle.
// Under reduced motion it is a still figure at the start of every cycle.
struct TarvikAgentPlanet {
    TarvikAgentLook look = {};
    // Width and height in points.
    double size = 140;
    bool working = false;
    bool bobbing = true;
    // Forces a detail level; none chooses it from the size.
    std::optional<TarvikPlanetDetail> detail = std::nullopt;
    // Replaces the accessibility label.
    std::optional<std::string> title = std::nullopt;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    // The same character, hidden from assistive technologies.
    tarvik::views::View decorative() const;

    friend bool operator==(const TarvikAgentPlanet&, const TarvikAgentPlanet&) = default;
};
