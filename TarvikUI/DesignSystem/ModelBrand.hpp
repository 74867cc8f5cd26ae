#pragma once

#include <array>
#include <optional>
#include <string_view>

// The makers whose models the interface can show; each has its own drawn mark.
enum class TarvikModelBrand { claude, gemini, gpt, grok, qwen, deepseek, kimi, glm };

struct TarvikModelBrands {
    static constexpr std::array<TarvikModelBrand, 8> allCases{
        TarvikModelBrand::claude, TarvikModelBrand::gemini,   TarvikModelBrand::gpt,  TarvikModelBrand::grok,
        TarvikModelBrand::qwen,   TarvikModelBrand::deepseek, TarvikModelBrand::kimi, TarvikModelBrand::glm};
    static constexpr std::array<std::string_view, 8> rawValues{"claude", "gemini",   "gpt",  "grok",
                                                               "qwen",   "deepseek", "kimi", "glm"};

    static constexpr std::string_view rawValue(TarvikModelBrand brand) {
        return rawValues[static_cast<std::size_t>(brand)];
    }
    // Exact, case-sensitive match of the raw value.
    static constexpr std::optional<TarvikModelBrand> fromRawValue(std::string_view raw) {
        for (std::size_t i = 0; i < rawValues.size(); ++i)
            if (rawValues[i] == raw) return allCases[i];
        return std::nullopt;
    }
};
