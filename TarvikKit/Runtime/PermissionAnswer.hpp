#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// The person's answer to a file request that needed asking; only `allowAlways` changes a policy.
enum class TarvikPermissionAnswer { allowOnce, allowAlways, deny };

template <>
struct tarvik::EnumNames<TarvikPermissionAnswer> {
    static constexpr std::array<std::pair<TarvikPermissionAnswer, std::string_view>, 3> table{{
        {TarvikPermissionAnswer::allowOnce, "allowOnce"},
        {TarvikPermissionAnswer::allowAlways, "allowAlways"},
        {TarvikPermissionAnswer::deny, "deny"},
    }};
};
