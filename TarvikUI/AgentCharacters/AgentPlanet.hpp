#pragma once

#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

// An agent's animated planet character. The characters themselves come later; until then the
// planet is a plain disc in the look's fill colour, ringed in its stroke colour.
struct TarvikAgentPlanet {
    TarvikAgentLook look;
    double size = 140;
    bool working = false;
    bool bobbing = true;
    std::optional<int> detail = std::nullopt;
    std::optional<std::string> title = std::nullopt;

    tarvik::views::View body() const;
    // The same planet, hidden from accessibility.
    tarvik::views::View decorative() const;
};
