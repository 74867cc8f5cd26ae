#include "TarvikKit/ProjectRecords/SecureDraw.hpp"

#include "TarvikPlatform/Random.hpp"

#include <array>
#include <cstring>
#include <limits>
#include <span>

namespace tarvik {

namespace {

std::uint64_t secureWord()
{
    std::array<std::uint8_t, 8> bytes{};
    tarvik::fillRandomBytes(bytes);
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data(), bytes.size());
    return word;
}

} // namespace

std::uint64_t secureUniformBelow(std::uint64_t bound)
{
    // Words at or above the largest multiple of `bound` would favour the small results; they are
    // drawn again.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                std::numeric_limits<std::uint64_t>::max() % bound;
    for (;;) {
        const std::uint64_t word = secureWord();
        if (word < limit)
            return word % bound;
    }
}

double secureUniformUnit()
{
    return static_cast<double>(secureWord() >> 11) * 0x1.0p-53;
}

} // namespace tarvik
