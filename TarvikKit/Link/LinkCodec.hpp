#pragma once

#include "TarvikKit/Link/LinkFrame.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// The framing of the local channel: each frame's JSON behind a 4-byte big-endian length.
namespace TarvikLinkCodec {

// The largest JSON body written or accepted, inclusive.
inline constexpr std::size_t maximumFrame = 8'388'608;

class Failure : public std::exception {
public:
    enum class Kind { tooLarge, malformed };

    static Failure tooLarge(std::uint64_t length) { return {Kind::tooLarge, length}; }
    static Failure malformed() { return {Kind::malformed, 0}; }

    Kind kind() const { return m_kind; }
    // The body length found when writing, or announced by a header when reading.
    std::uint64_t length() const { return m_length; }
    const char* what() const noexcept override;
    friend bool operator==(const Failure& left, const Failure& right)
    {
        return left.m_kind == right.m_kind && left.m_length == right.m_length;
    }

private:
    Failure(Kind kind, std::uint64_t length) : m_kind(kind), m_length(length) {}
    Kind m_kind;
    std::uint64_t m_length;
};

// The wire form of one frame; throws Failure::tooLarge over the limit.
std::string encode(const TarvikLinkFrame& frame);
// Takes the complete frames off the front of `buffer`, in order. A partial frame stays. A header
// over the limit throws tooLarge at once, with the buffer still starting at that header; a body
// that is not a frame throws malformed, its bytes already gone. Frames completed earlier in a
// call that throws are lost with it.
std::vector<TarvikLinkFrame> decode(std::string& buffer);

} // namespace TarvikLinkCodec
