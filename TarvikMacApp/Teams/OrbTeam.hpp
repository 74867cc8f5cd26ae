#pragma once

#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// A team of agents the person put together. Its chats are filed under the key "team:" followed by
// its id in upper-case text.
struct TarvikOrbTeam {
    tarvik::Uuid id;
    std::string name;
    // The member agent ids, in order.
    std::vector<std::string> members;

    friend bool operator==(const TarvikOrbTeam&, const TarvikOrbTeam&) = default;
};
