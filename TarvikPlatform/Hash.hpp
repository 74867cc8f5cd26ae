#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

// FNV-1a (64-bit) of the bytes: stable variation (colours, placements) without stored state.
std::uint64_t fnv1a64(std::string_view bytes);

// djb2 widened to 64 bits: start 5381, multiply by 33 and add each byte, wrapping.
std::uint64_t djb2_64(std::string_view bytes);

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
// Lower-case hexadecimal of the SHA-256 digest.
std::string sha256Hex(std::string_view bytes);

// One SHA-256 fed piece by piece, so that large inputs are never gathered into one buffer.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // Lower-case hexadecimal of the digest of everything fed; the computation ends here.
    std::string finishHex();

private:
    struct Context;
    Context* m_context;
};

} // namespace tarvik
