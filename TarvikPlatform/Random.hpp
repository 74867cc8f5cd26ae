#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvik {

// Fills `bytes` from the cryptographically secure random source; throws std::runtime_error when the
// source fails, so no caller ever works on predictable bytes.
void fillRandomBytes(std::span<std::uint8_t> bytes);
std::vector<std::uint8_t> randomBytes(std::size_t count);

} // namespace tarvik
