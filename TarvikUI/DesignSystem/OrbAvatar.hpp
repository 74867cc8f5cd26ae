#pragma once

#include "TarvikUI/DesignSystem/OrbAgentLook.hpp"
#include "TarvikViews/Forward.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string_view>

// An agent's cloud face: a soft cloud in the body colour with eyes, a smile and a corner mark in
// the face colour, optionally on a tinted round backing.
struct TarvikOrbAvatar {
    TarvikOrbAgentLook look;
    double size = 40;
    bool showsBacking = false;

    // The face of an agent's stored look; nothing for an id without one.
    static std::optional<TarvikOrbAvatar> forAgent(std::string_view id, double size, bool showsBacking);

    // The face in its 104-point design square.
    static void draw(tarvik::views::GraphicsContext& context, const TarvikOrbAgentLook& look);

    tarvik::views::View body() const;
};
