#pragma once

#include <string>

// How an agent looks on the team views. The looks come with the agent characters; until then a
// look names only its agent.
struct TarvikAgentLook {
    std::string id;

    friend bool operator==(const TarvikAgentLook&, const TarvikAgentLook&) = default;
};
