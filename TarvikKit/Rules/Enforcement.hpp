#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// A hard rule is absolute; a soft rule may be departed from with a stated reason.
enum class TarvikEnforcement { soft, hard };

template <>
struct tarvik::EnumNames<TarvikEnforcement> {
    static constexpr std::array<std::pair<TarvikEnforcement, std::string_view>, 2> table{{
        {TarvikEnforcement::soft, "soft"},
        {TarvikEnforcement::hard, "hard"},
    }};
};
