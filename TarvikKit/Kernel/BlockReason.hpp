#pragma once

#include <array>
#include <optional>
#include <string_view>

// Why an agent is blocked. The kernel itself blocks with `deadlock` and `loop`.
enum class TarvikBlockReason { permission, dependency, expertise, rule, deadlock, loop };

inline constexpr std::array<TarvikBlockReason, 6> allBlockReasons{
    TarvikBlockReason::permission, TarvikBlockReason::dependency, TarvikBlockReason::expertise,
    TarvikBlockReason::rule,       TarvikBlockReason::deadlock,   TarvikBlockReason::loop};

std::string_view rawValue(TarvikBlockReason reason);
std::optional<TarvikBlockReason> blockReasonFromRaw(std::string_view raw);
