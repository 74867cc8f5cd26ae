#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The urgency scale of work items and agent messages and the severity of findings; declared
// from least to most urgent, so the comparison operators order by urgency.
enum class TarvikPriority { low, normal, high, critical };

template <>
struct tarvik::EnumNames<TarvikPriority> {
    static constexpr std::array<std::pair<TarvikPriority, std::string_view>, 4> table{{
        {TarvikPriority::low, "low"},
        {TarvikPriority::normal, "normal"},
        {TarvikPriority::high, "high"},
        {TarvikPriority::critical, "critical"},
    }};
};
