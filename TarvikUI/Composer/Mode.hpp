#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The composer's working mode.
enum class TarvikMode { plan, build, thinking };

struct TarvikModes {
    static constexpr std::array<TarvikMode, 3> allCases{TarvikMode::plan, TarvikMode::build, TarvikMode::thinking};

    static std::string_view rawValue(TarvikMode mode);
    // Exactly "plan", "build" or "thinking"; no mode for any other text.
    static std::optional<TarvikMode> fromRawValue(std::string_view raw);
    // The texts of "context.<raw>" and "context.<raw>.detail" in the current locale.
    static std::string localizedName(TarvikMode mode);
    static std::string localizedDetail(TarvikMode mode);
};
