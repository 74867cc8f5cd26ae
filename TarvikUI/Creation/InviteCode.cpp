#include "TarvikUI/Creation/InviteCode.hpp"

#include "TarvikPlatform/Random.hpp"

#include <array>

std::string TarvikInviteCode::makeCode()
{
    static_assert(alphabet.size() == 32, "the low five bits of a byte index the alphabet");
    std::array<std::uint8_t, length> bytes{};
    tarvik::fillRandomBytes(bytes);
    std::string code;
    // 256 is a multiple of 32, so the low five bits of a uniform byte are uniform too.
    for (const std::uint8_t byte : bytes)
        code.push_back(alphabet[byte & 0x1f]);
    return code;
}
