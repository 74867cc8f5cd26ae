#pragma once

#include <cstdint>

namespace tarvik {

// Draws from the system's secure random source. A uniform number from 0 up to, not including,
// `bound` (which must be positive), without modulo bias.
std::uint64_t secureUniformBelow(std::uint64_t bound);
// A uniform number from [0, 1), with 53 random bits.
double secureUniformUnit();

} // namespace tarvik
