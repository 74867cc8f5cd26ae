/*
 * Bounds numbers before they are drawn, so that infinities, not-a-number and huge values all give
 * something usable.
 */
#include "TarvikServices/AppDocument/DrawnNumbers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TarvikDrawnNumbers {

double length(double value, double fallback)
{
    const double drawn = std::isfinite(value) ? value : fallback;
    // The fallback may itself be infinite or not a number, and then the length is 0.
    return std::isfinite(drawn) ? std::clamp(drawn, 0.0, longestLength) : 0;
}

std::int64_t whole(double value)
{
    // Tested first, as not-a-number fails both comparisons below and would reach the cast.
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double beyond the range; everything below it converts exactly.
    constexpr double beyond = 9223372036854775808.0;
    if (value >= beyond)
        return std::numeric_limits<std::int64_t>::max();
    // Strict, because -2^63 itself fits.
    if (value < -beyond)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t steps(std::int64_t count)
{
    return std::clamp<std::int64_t>(count, 1, mostSteps);
}

std::int64_t lines(std::int64_t value)
{
    return std::clamp<std::int64_t>(value, 1, mostLines);
}

} // namespace TarvikDrawnNumbers
