#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// Why an agent is blocked. The kernel itself blocks with `deadlock` and `loop`.
enum class TarvikBlockReason { permission, dependency, expertise, rule, deadlock, loop };

template <>
struct tarvik::EnumNames<TarvikBlockReason> {
    static constexpr std::array<std::pair<TarvikBlockReason, std::string_view>, 6> table{{
        {TarvikBlockReason::permission, "permission"},
        {TarvikBlockReason::dependency, "dependency"},
        {TarvikBlockReason::expertise, "expertise"},
        {TarvikBlockReason::rule, "rule"},
        {TarvikBlockReason::deadlock, "deadlock"},
        {TarvikBlockReason::loop, "loop"},
    }};
};
