#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How big a request is; ordered by raw value.
enum class TarvikScale { single = 0, simple = 1, involved = 2, large = 3 };

constexpr int rawValue(TarvikScale scale)
{
    return static_cast<int>(scale);
}

constexpr std::optional<TarvikScale> scaleFromRawValue(long long raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<TarvikScale>(raw);
}

// Work of two or more areas, or structural work, gets a plan first and a review after.
constexpr bool wantsReview(TarvikScale scale)
{
    return rawValue(scale) > 1;
}

constexpr bool wantsAPlanFirst(TarvikScale scale)
{
    return wantsReview(scale);
}

// What a request asks for: its size, the areas it names, the words that decided that, and
// whether it wants finding things out first.
struct TarvikReading {
    TarvikScale scale = TarvikScale::simple;
    std::vector<std::string> domains;
    std::vector<std::string> evidence;
    bool touchesFiles = true;
    bool needsResearch = false;

    friend bool operator==(const TarvikReading&, const TarvikReading&) = default;
};

// Written as its bare raw value.
template <>
struct tarvik::json::Coding<TarvikScale> {
    static Value encode(const TarvikScale& value);
    static TarvikScale decode(const Value& value, const Path& path);
};

namespace TarvikIntentAnalyser {

TarvikReading read(std::string_view request);

} // namespace TarvikIntentAnalyser
