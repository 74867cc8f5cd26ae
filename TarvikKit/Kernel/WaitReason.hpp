#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What a waiting agent waits for. Raw names and the list of cases come from the table below.
enum class TarvikWaitReason { tool, agent, user, resource };

template <>
struct tarvik::EnumNames<TarvikWaitReason> {
    static constexpr std::array<std::pair<TarvikWaitReason, std::string_view>, 4> table{{
        {TarvikWaitReason::tool, "tool"},
        {TarvikWaitReason::agent, "agent"},
        {TarvikWaitReason::user, "user"},
        {TarvikWaitReason::resource, "resource"},
    }};
};
