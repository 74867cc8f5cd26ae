#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// The author of a message in a model conversation.
enum class TarvikRole { user, assistant };

template <>
struct tarvik::EnumNames<TarvikRole> {
    static constexpr std::array<std::pair<TarvikRole, std::string_view>, 2> table{{
        {TarvikRole::user, "user"},
        {TarvikRole::assistant, "assistant"},
    }};
};
