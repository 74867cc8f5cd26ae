#pragma once

#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
class AgentPictures;
} // namespace tarvik

// The face of an agent id or a team key: the team's faces for a key of one of `teams`, otherwise
// the agent's portrait, a borrowed portrait, or the agent's orb face. A face is always drawn.
struct TarvikAgentFace {
    std::string id;
    double size = 34;
    std::vector<TarvikOrbTeam> teams;

    // The single-agent face of `id`.
    tarvik::views::View face() const;
    tarvik::views::View body() const;

    // The single-agent face with the pictures of `pictures`.
    static tarvik::views::View face(std::string_view id, double size, const tarvik::AgentPictures& pictures);
};
