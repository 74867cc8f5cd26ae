#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

// The composer's working mode; its raw names are the case names, matched exactly, and a mode
// compares and hashes as its raw name does.
#define TARVIK_ENUMERATE_MODE(X) X(plan) X(build) X(thinking)
enum class TarvikMode { TARVIK_ENUMERATE_MODE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikMode, TARVIK_ENUMERATE_MODE)

namespace tarvik {

// Every mode in declaration order: the order of the mode chips and of the steps an adjustable
// control takes through them.
#define TARVIK_MODE_CASE_VALUE(name) TarvikMode::name,
inline constexpr std::array<TarvikMode, 3> allModes{TARVIK_ENUMERATE_MODE(TARVIK_MODE_CASE_VALUE)};
#undef TARVIK_MODE_CASE_VALUE

// The texts of "context.<raw name>" and "context.<raw name>.detail" in the current locale.
std::string localizedName(TarvikMode mode);
std::string localizedDetail(TarvikMode mode);

} // namespace tarvik
