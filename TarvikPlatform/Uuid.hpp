#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// A 128-bit identifier, written as upper-case canonical text
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F") and read in either case.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero); records use `random()` for fresh ids.
    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : m_bytes(bytes) {}

    // A version 4 identifier from the system's cryptographic random source.
    static Uuid random();
    // `count` of them from one draw of the random source, for callers that make many at once.
    static std::vector<Uuid> random(std::size_t count);
    // Canonical 8-4-4-4-12 hexadecimal text in either case; nullopt for anything else.
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const;
    const Bytes& bytes() const { return m_bytes; }
    bool isNil() const { return m_bytes == Bytes{}; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes m_bytes{};
};

} // namespace tarvik

template <>
struct std::hash<tarvik::Uuid> {
    std::size_t operator()(const tarvik::Uuid& id) const noexcept;
};
