#pragma once

#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikUI/AgentCharacters/PlanetMotion.hpp"

namespace tarvik::views {
class GraphicsContext;
}

namespace tarvik {

// Paints an agent's figure into a context already scaled to a 120 × 120 unit box (y down): the
// body, the accessories of the look's figure (chosen by its exact id; every other id wears the
// faceted figure of person-made agents) and the face. Keeps no state: `life` (seconds since the
// character appeared) drives the blink, `work` (the work clock's reading) every accessory, so
// accessories freeze while the agent is idle and the eyes keep blinking.
void drawAgentFigure(const TarvikAgentLook& look, views::GraphicsContext& context, double life, double work,
                     TarvikPlanetDetail detail);

} // namespace tarvik
