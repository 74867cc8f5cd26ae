#pragma once

#include <cstdint>

// What a running app draws of numbers a document gives, whatever a model wrote there: lengths
// finite and within 0 to 2,000 points, a bounded number of steps and of text lines.
namespace TarvikDrawnNumbers {
inline constexpr double longestLength = 2000;
inline constexpr std::int64_t mostSteps = 100;
inline constexpr std::int64_t mostLines = 40;
// A length within 0 to 2,000; `fallback` (itself bounded) when it is not finite.
double length(double value, double fallback);
// A number as a whole number: truncated toward zero, not a number as 0, beyond the 64-bit range
// the nearest end.
std::int64_t whole(double value);
// The number of steps drawn for a count: 1 to 100.
std::int64_t steps(std::int64_t count);
// A line count within 1 to 40.
std::int64_t lines(std::int64_t value);
} // namespace TarvikDrawnNumbers
