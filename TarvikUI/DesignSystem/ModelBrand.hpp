#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <array>
#include <string_view>
#include <utility>

// The makers whose models the interface can show; each has its own drawn mark. The raw names are
// the case names, matched exactly.
enum class TarvikModelBrand { claude, gemini, gpt, grok, qwen, deepseek, kimi, glm };

template <>
struct tarvik::EnumNames<TarvikModelBrand> {
    static constexpr std::array<std::pair<TarvikModelBrand, std::string_view>, 8> table{{
        {TarvikModelBrand::claude, "claude"},
        {TarvikModelBrand::gemini, "gemini"},
        {TarvikModelBrand::gpt, "gpt"},
        {TarvikModelBrand::grok, "grok"},
        {TarvikModelBrand::qwen, "qwen"},
        {TarvikModelBrand::deepseek, "deepseek"},
        {TarvikModelBrand::kimi, "kimi"},
        {TarvikModelBrand::glm, "glm"},
    }};
};
