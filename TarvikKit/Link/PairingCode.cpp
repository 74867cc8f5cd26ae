#include "TarvikKit/Link/PairingCode.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Random.hpp"
#include "TarvikPlatform/Text.hpp"

#include <array>

namespace {

// A uniform index below the alphabet's size: bytes in the last, incomplete run of 30 are drawn
// again rather than folded in by a modulo, which would favour the first characters.
char randomCharacter()
{
    constexpr unsigned size = TarvikPairingCode::alphabet.size();
    constexpr unsigned limit = 256 - 256 % size;
    for (;;) {
        std::array<std::uint8_t, 1> byte{};
        tarvik::fillRandomBytes(byte);
        if (byte[0] < limit)
            return TarvikPairingCode::alphabet[byte[0] % size];
    }
}

std::string randomHalf()
{
    std::string half;
    for (int index = 0; index < 4; ++index)
        half += randomCharacter();
    return half;
}

} // namespace

TarvikPairingCode TarvikPairingCode::generate()
{
    TarvikPairingCode code;
    code.room = randomHalf();
    code.secret = randomHalf();
    return code;
}

std::optional<TarvikPairingCode> TarvikPairingCode::parse(std::string_view text)
{
    std::string kept;
    // Every alphabet character is ASCII, so the upper-cased text is looked at byte by byte.
    for (const char character : tarvik::text::uppercased(text)) {
        if (alphabet.find(character) != std::string_view::npos)
            kept += character;
    }
    if (kept.size() != 8)
        return std::nullopt;
    return TarvikPairingCode{kept.substr(0, 4), kept.substr(4)};
}

std::size_t std::hash<TarvikPairingCode>::operator()(const TarvikPairingCode& code) const noexcept
{
    return tarvik::HashFeed().add(code.room).add(code.secret).value();
}
