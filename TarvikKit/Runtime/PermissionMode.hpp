#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// How much an agent may do to files without asking the person first.
enum class TarvikPermissionMode { guided, ask, edits, readOnly };

template <>
struct tarvik::EnumNames<TarvikPermissionMode> {
    static constexpr std::array<std::pair<TarvikPermissionMode, std::string_view>, 4> table{{
        {TarvikPermissionMode::guided, "guided"},
        {TarvikPermissionMode::ask, "ask"},
        {TarvikPermissionMode::edits, "edits"},
        {TarvikPermissionMode::readOnly, "readOnly"},
    }};
};
