/*
 * Turns frames into length-prefixed bytes and back. The caller of decode keeps one buffer between
 * calls, so a frame that arrives in pieces is returned by the call that finds its last byte there.
 */
#include "TarvikKit/Link/LinkCodec.hpp"

#include "TarvikPlatform/DecodeError.hpp"

namespace TarvikLinkCodec {

const char* Failure::what() const noexcept
{
    return m_kind == Kind::tooLarge ? "The frame is larger than the link allows." : "The frame is not readable.";
}

std::string encode(const TarvikLinkFrame& frame)
{
    std::string body = frame.json();
    if (body.size() > maximumFrame)
        throw Failure::tooLarge(body.size());
    const auto length = static_cast<std::uint32_t>(body.size());
    // A body of 300 bytes gets the header 00 00 01 2C. The limit checked above keeps the length
    // well within 32 bits.
    std::string wire{static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
                     static_cast<char>(length)};
    wire += body;
    return wire;
}

std::vector<TarvikLinkFrame> decode(std::string& buffer)
{
    std::vector<TarvikLinkFrame> frames;
    std::size_t start = 0;
    // Whatever happens, the bytes of the frames taken out leave the buffer.
    struct Consume {
        std::string& buffer;
        std::size_t& start;
        ~Consume() { buffer.erase(0, start); }
    } consume{buffer, start};
    while (buffer.size() - start >= 4) {
        const auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(buffer[start + index]); };
        const std::uint64_t length = (std::uint64_t{byte(0)} << 24) | (std::uint64_t{byte(1)} << 16) |
                                     (std::uint64_t{byte(2)} << 8) | std::uint64_t{byte(3)};
        if (length > maximumFrame)
            throw Failure::tooLarge(length);
        // The loop condition keeps this subtraction from wrapping. With 10 bytes buffered and a
        // length of 5, 9 are taken and the last one stays.
        if (buffer.size() - start - 4 < length)
            break;
        const std::string_view body(buffer.data() + start + 4, length);
        // Advanced before the body is read, so that Consume also removes one that fails to decode.
        start += 4 + length;
        try {
            frames.push_back(TarvikLinkFrame::read(body));
        } catch (const tarvik::json::DecodeError&) {
            throw Failure::malformed();
        }
    }
    return frames;
}

} // namespace TarvikLinkCodec
