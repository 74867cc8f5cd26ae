/*
 * Draws random bytes from OpenSSL; the vector form goes through the span form, so both throw when
 * RAND_bytes does not report success.
 */
#include "TarvikPlatform/Random.hpp"

#include <openssl/rand.h>

#include <stdexcept>

namespace tarvik {

void fillRandomBytes(std::span<std::uint8_t> bytes)
{
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("The system's random source failed.");
}

std::vector<std::uint8_t> randomBytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    fillRandomBytes(bytes);
    return bytes;
}

} // namespace tarvik
