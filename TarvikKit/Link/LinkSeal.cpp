/*
 * Turns frames into sealed messages and back in two layers. The free functions hold no state: they
 * take the key, the sender's role and, for sealing, the sequence number from the caller. The
 * session supplies these, numbers what it sends and remembers the highest number it took, and it
 * turns the lower layer's Failure into an empty result.
 */
#include "TarvikKit/Link/LinkSeal.hpp"

#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Random.hpp"

using tarvik::Bytes;
using tarvik::crypto::ByteView;

namespace TarvikLinkSeal {

namespace {

constexpr std::size_t nonceLength = 12;
constexpr std::size_t tagLength = 16;

// Both ends must build these bytes identically, so a change to a role's raw name keeps two devices
// that differ in it from opening each other's messages.
Bytes additionalData(TarvikLinkRole sender, ByteView sequence)
{
    const std::string_view role = tarvik::rawName(sender);
    Bytes data(role.begin(), role.end());
    data.insert(data.end(), sequence.begin(), sequence.end());
    return data;
}

} // namespace

Bytes seal(const TarvikLinkFrame& frame, ByteView key, TarvikLinkRole sender, std::uint64_t sequence)
{
    const std::string document = frame.json();
    Bytes sealed(nonceLength);
    tarvik::fillRandomBytes(std::span(sealed).first(4));
    // Most significant byte first: index 0 writes the lowest byte at position 11, so sequence 258
    // ends in 1, 2.
    for (std::size_t index = 0; index < 8; ++index)
        sealed[nonceLength - 1 - index] = static_cast<std::uint8_t>(sequence >> (8 * index));
    const ByteView nonce(sealed.data(), nonceLength);
    const Bytes box = tarvik::crypto::aes256GcmSeal(key, nonce, tarvik::crypto::bytesOf(document),
                                                    additionalData(sender, nonce.subspan(4)));
    sealed.insert(sealed.end(), box.begin(), box.end());
    return sealed;
}

Opened open(ByteView sealed, ByteView key, TarvikLinkRole sender)
{
    // Below 28 bytes the nonce and tag cannot both be present, and the slices below need at least
    // the nonce.
    if (sealed.size() < nonceLength + tagLength)
        throw Failure();
    const ByteView nonce = sealed.first(nonceLength);
    const auto plain = tarvik::crypto::aes256GcmOpen(key, nonce, sealed.subspan(nonceLength),
                                                     additionalData(sender, nonce.subspan(4)));
    if (!plain)
        throw Failure();
    Opened opened;
    for (const std::uint8_t byte : nonce.subspan(4))
        opened.sequence = (opened.sequence << 8) | byte;
    // Reached only once the tag has matched; a document that does not decode becomes the same
    // Failure, which is what the session catches.
    try {
        opened.frame = TarvikLinkFrame::read(
            std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
    } catch (const tarvik::json::DecodeError&) {
        throw Failure();
    }
    return opened;
}

} // namespace TarvikLinkSeal

Bytes TarvikLinkSession::seal(const TarvikLinkFrame& frame)
{
    return TarvikLinkSeal::seal(frame, m_key, m_role, m_nextSequence++);
}

std::optional<TarvikLinkFrame> TarvikLinkSession::open(ByteView sealed)
{
    const TarvikLinkRole peer = m_role == TarvikLinkRole::host ? TarvikLinkRole::guest : TarvikLinkRole::host;
    try {
        auto opened = TarvikLinkSeal::open(sealed, m_key, peer);
        // Checked after opening, so a message that fails to open never moves the mark. Gaps are
        // accepted: after 5, 9 is taken and 7 is then refused.
        if (m_lastReceived && opened.sequence <= *m_lastReceived)
            return std::nullopt;
        m_lastReceived = opened.sequence;
        return std::move(opened.frame);
    } catch (const TarvikLinkSeal::Failure&) {
        return std::nullopt;
    }
}
