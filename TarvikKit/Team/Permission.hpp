#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// How far an agent may use a capability, ordered denied < approval < allowed. `approval` means
// only with the person's approval.
enum class TarvikPermission { denied, approval, allowed };

template <>
struct tarvik::EnumNames<TarvikPermission> {
    static constexpr std::array<std::pair<TarvikPermission, std::string_view>, 3> table{{
        {TarvikPermission::denied, "denied"},
        {TarvikPermission::approval, "approval"},
        {TarvikPermission::allowed, "allowed"},
    }};
};
