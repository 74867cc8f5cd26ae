#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// Why a model stopped answering. Raw names equal the case names; `tarvik::enumFromRawName`
// gives no value for any other text.
enum class TarvikStopReason { finished, toolUse, lengthCapped, refused, unknown };

template <>
struct tarvik::EnumNames<TarvikStopReason> {
    static constexpr std::array<std::pair<TarvikStopReason, std::string_view>, 5> table{{
        {TarvikStopReason::finished, "finished"},
        {TarvikStopReason::toolUse, "toolUse"},
        {TarvikStopReason::lengthCapped, "lengthCapped"},
        {TarvikStopReason::refused, "refused"},
        {TarvikStopReason::unknown, "unknown"},
    }};
};
