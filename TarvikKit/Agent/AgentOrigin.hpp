#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// Where an agent definition came from.
enum class TarvikAgentOrigin { builtIn, user, project, dynamic };

template <>
struct tarvik::EnumNames<TarvikAgentOrigin> {
    static constexpr std::array<std::pair<TarvikAgentOrigin, std::string_view>, 4> table{{
        {TarvikAgentOrigin::builtIn, "builtIn"},
        {TarvikAgentOrigin::user, "user"},
        {TarvikAgentOrigin::project, "project"},
        {TarvikAgentOrigin::dynamic, "dynamic"},
    }};
};
