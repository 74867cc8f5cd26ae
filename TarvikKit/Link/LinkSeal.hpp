#pragma once

#include "TarvikKit/Link/LinkFrame.hpp"
#include "TarvikKit/Link/LinkRole.hpp"
#include "TarvikPlatform/Crypto.hpp"

#include <cstdint>
#include <exception>
#include <optional>

// Sealing of frames on the relay with the link key: a 12-byte nonce, the AES-256-GCM ciphertext
// of the frame's JSON document, and the 16-byte tag. The nonce's last 8 bytes carry the sender's
// sequence number, and the sender's role and that number are authenticated beside the text, so a
// message replayed, reordered or sent back to its sender does not open.
namespace TarvikLinkSeal {

class Failure : public std::exception {
public:
    const char* what() const noexcept override { return "The message was not sealed for this link."; }
};

tarvik::Bytes seal(const TarvikLinkFrame& frame, tarvik::crypto::ByteView key, TarvikLinkRole sender,
                   std::uint64_t sequence);

struct Opened {
    TarvikLinkFrame frame;
    std::uint64_t sequence = 0;
};
// Throws Failure for anything too short, altered, sealed under another key or by the other
// role, or not a frame.
Opened open(tarvik::crypto::ByteView sealed, tarvik::crypto::ByteView key, TarvikLinkRole sender);

} // namespace TarvikLinkSeal

// The sealing state of one end of one link: its own next sequence number and the highest one it
// took from the other end.
class TarvikLinkSession {
public:
    TarvikLinkSession(tarvik::Bytes key, TarvikLinkRole role) : m_key(std::move(key)), m_role(role) {}
    ~TarvikLinkSession() { tarvik::crypto::wipe(m_key); }
    TarvikLinkSession(const TarvikLinkSession&) = delete;
    TarvikLinkSession& operator=(const TarvikLinkSession&) = delete;

    tarvik::Bytes seal(const TarvikLinkFrame& frame);
    // The frame, or nothing for a message that does not open or repeats or precedes one taken.
    std::optional<TarvikLinkFrame> open(tarvik::crypto::ByteView sealed);

private:
    tarvik::Bytes m_key;
    TarvikLinkRole m_role;
    std::uint64_t m_nextSequence = 0;
    std::optional<std::uint64_t> m_lastReceived;
};
