#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

// The composer's working mode; its raw names are the case names, matched exactly.
enum class TarvikMode { plan, build, thinking };

template <>
struct tarvik::EnumNames<TarvikMode> {
    static constexpr std::array<std::pair<TarvikMode, std::string_view>, 3> table{{
        {TarvikMode::plan, "plan"},
        {TarvikMode::build, "build"},
        {TarvikMode::thinking, "thinking"},
    }};
};

namespace tarvik {

// The texts of "context.<raw name>" and "context.<raw name>.detail" in the current locale.
std::string localizedName(TarvikMode mode);
std::string localizedDetail(TarvikMode mode);

} // namespace tarvik
