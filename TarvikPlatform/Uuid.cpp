#include "TarvikPlatform/Uuid.hpp"

#include "TarvikPlatform/HexDigit.hpp"
#include "TarvikPlatform/Random.hpp"

#include <cstring>
#include <stdexcept>

namespace tarvik {

namespace {

constexpr char upperHex[] = "0123456789ABCDEF";
constexpr std::size_t canonicalLength = 36;

bool isDashPosition(std::size_t i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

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
    if (text.size() != canonicalLength)
        return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isDashPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int value = hexDigitValue(text[i]);
        if (value < 0)
            return std::nullopt;
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 ? value : value << 4));
        ++nibble;
    }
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
