#pragma once

#include <array>
#include <optional>
#include <string_view>

// What a waiting agent waits for.
enum class TarvikWaitReason { tool, agent, user, resource };

inline constexpr std::array<TarvikWaitReason, 4> allWaitReasons{
    TarvikWaitReason::tool, TarvikWaitReason::agent, TarvikWaitReason::user,
    TarvikWaitReason::resource};

std::string_view rawValue(TarvikWaitReason reason);
std::optional<TarvikWaitReason> waitReasonFromRaw(std::string_view raw);
