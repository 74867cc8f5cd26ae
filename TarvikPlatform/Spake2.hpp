#pragma once

#include "TarvikPlatform/Crypto.hpp"

#include <memory>
#include <optional>
#include <string>

namespace tarvik {

using crypto::ByteView;

// SPAKE2 over P-256 with SHA-256, HKDF and HMAC (RFC 9382), cofactor 1. Two sides that hold the
// same password scalar agree on a key; a side with another password learns nothing it could test
// offline, and each side's confirmation shows the other that both hold the same key.
class Spake2 {
public:
    enum class Side { a, b };

    struct Keys {
        // Ke: the shared key, 16 bytes.
        Bytes sharedKey;
        // This side's confirmation to send, and the one the other side must send.
        Bytes ownConfirmation;
        Bytes peerConfirmation;
    };

    // `password` is w, a big-endian scalar below the group order (see `passwordScalar`).
    // `fixedScalar` replaces the random x or y; only published test vectors use it.
    Spake2(Side side, std::string identityA, std::string identityB, ByteView password,
           std::optional<Bytes> fixedScalar = std::nullopt);
    ~Spake2();
    Spake2(const Spake2&) = delete;
    Spake2& operator=(const Spake2&) = delete;

    // Reduces at least 40 uniformly random bytes modulo the group order (bias below 2^-64).
    static Bytes passwordScalar(ByteView wide);

    // pA or pB: the uncompressed point this side sends, 65 bytes.
    const Bytes& share() const { return m_share; }
    // The keys after the other side's share; nothing when that share is not a point of the group
    // other than the identity, or the key it gives is the identity.
    std::optional<Keys> finish(ByteView peerShare) const;

private:
    struct Group;
    Side m_side;
    std::string m_identityA;
    std::string m_identityB;
    Bytes m_password;
    Bytes m_scalar;
    Bytes m_share;
};

} // namespace tarvik
