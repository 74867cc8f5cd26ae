#include "TarvikPlatform/Uuid.hpp"

#include "TarvikPlatform/HexDigit.hpp"
#include "TarvikPlatform/Random.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tarvik {

namespace {

constexpr char upperHex[] = "0123456789ABCDEF";
constexpr std::size_t canonicalLength = 36;

// Where each byte's two digits begin in the canonical form.
constexpr std::array<std::size_t, 16> digitPairs{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// Each character's value as a hexadecimal digit; 0xFF for a character that is not one. A library
// holds two ids a turn, tens of thousands read at every start.
constexpr std::array<std::uint8_t, 256> hexValues = [] {
    std::array<std::uint8_t, 256> values{};
    for (std::size_t character = 0; character < values.size(); ++character) {
        const int value = hexDigitValue(static_cast<char>(character));
        values[character] = value < 0 ? 0xFF : static_cast<std::uint8_t>(value);
    }
    return values;
}();

// Marks random bytes as a version 4, variant 1 identifier.
Uuid version4(Uuid::Bytes bytes)
{
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

} // namespace

Uuid Uuid::random()
{
    Bytes bytes;
    fillRandomBytes(bytes);
    return version4(bytes);
}

std::vector<Uuid> Uuid::random(std::size_t count)
{
    const std::vector<std::uint8_t> drawn = randomBytes(count * sizeof(Bytes));
    std::vector<Uuid> made;
    made.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        Bytes bytes;
        std::memcpy(bytes.data(), drawn.data() + index * bytes.size(), bytes.size());
        made.push_back(version4(bytes));
    }
    return made;
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != canonicalLength || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    Bytes bytes{};
    // The values of every digit together: any character that is not one sets the high bits.
    unsigned seen = 0;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        const std::uint8_t high = hexValues[static_cast<unsigned char>(text[digitPairs[index]])];
        const std::uint8_t low = hexValues[static_cast<unsigned char>(text[digitPairs[index] + 1])];
        seen |= high | low;
        bytes[index] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (seen > 0x0F)
        return std::nullopt;
    return Uuid(bytes);
}

std::string Uuid::string() const
{
    std::string text;
    text.reserve(canonicalLength);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(upperHex[m_bytes[i] >> 4]);
        text.push_back(upperHex[m_bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace tarvik

std::size_t std::hash<tarvik::Uuid>::operator()(const tarvik::Uuid& id) const noexcept
{
    // The bytes are already uniformly spread (random ids), so folding the halves is enough.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, id.bytes().data(), 8);
    std::memcpy(&low, id.bytes().data() + 8, 8);
    return static_cast<std::size_t>(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
