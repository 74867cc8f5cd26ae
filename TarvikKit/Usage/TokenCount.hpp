#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <functional>
#include <limits>

namespace tarvik {

// Sums of provider-supplied counts stop at the largest value instead of overflowing, whatever
// numbers a provider or a damaged file sends.
constexpr std::int64_t saturatingAdd(std::int64_t left, std::int64_t right)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(left, right, &sum))
        return right > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

} // namespace tarvik

// Tokens sent to a model (prompt, cache reads included) and tokens it produced.
struct TarvikTokenCount {
    std::int64_t input = 0;
    std::int64_t output = 0;

    TarvikTokenCount() = default;
    // A negative count becomes 0.
    TarvikTokenCount(std::int64_t input, std::int64_t output);

    std::int64_t total() const { return tarvik::saturatingAdd(input, output); }
    bool isEmpty() const { return total() == 0; }

    friend TarvikTokenCount operator+(const TarvikTokenCount& left, const TarvikTokenCount& right);
    friend bool operator==(const TarvikTokenCount&, const TarvikTokenCount&) = default;
};

template <>
struct std::hash<TarvikTokenCount> {
    std::size_t operator()(const TarvikTokenCount& count) const noexcept;
};

// Read as it was written: counts in a stored file are not clamped.
template <>
struct tarvik::json::Coding<TarvikTokenCount> {
    static Value encode(const TarvikTokenCount& count);
    static TarvikTokenCount decode(const Value& value, const Path& path);
};
