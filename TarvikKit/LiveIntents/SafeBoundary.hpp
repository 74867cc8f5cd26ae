#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// When a live plan may take effect.
enum class TarvikSafeBoundary {
    now,
    afterAction,     // when the action in flight has finished
    afterStage,      // when the stage in flight has finished
    blockedOnPerson, // waiting for the person; the scheduler never chooses it
};

template <>
struct tarvik::EnumNames<TarvikSafeBoundary> {
    static constexpr std::array<std::pair<TarvikSafeBoundary, std::string_view>, 4> table{{
        {TarvikSafeBoundary::now, "now"},
        {TarvikSafeBoundary::afterAction, "afterAction"},
        {TarvikSafeBoundary::afterStage, "afterStage"},
        {TarvikSafeBoundary::blockedOnPerson, "blockedOnPerson"},
    }};
};
