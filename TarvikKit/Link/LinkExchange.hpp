#pragma once

#include "TarvikKit/Link/LinkRole.hpp"
#include "TarvikKit/Link/PairingCode.hpp"
#include "TarvikPlatform/Crypto.hpp"

#include <memory>
#include <optional>

namespace tarvik {
class Spake2;
}

// One run of the pairing exchange from one end. The code's secret has under twenty bits, so a key
// derived from it alone would fall to anyone who recorded the traffic. Instead both ends run a
// password-authenticated key exchange keyed by the secret: a recording tells nothing, and each
// wrong guess costs an attacker one live exchange, which the host counts.
//
// Each end sends its share, answers the other's share with its confirmation, and checks the
// other's confirmation; only then is `key` the link key.
class TarvikLinkExchange {
public:
    static constexpr std::size_t shareLength = 65;
    static constexpr std::size_t confirmationLength = 32;

    TarvikLinkExchange(TarvikLinkRole role, const TarvikPairingCode& code);
    ~TarvikLinkExchange();
    TarvikLinkExchange(TarvikLinkExchange&&) noexcept;
    TarvikLinkExchange& operator=(TarvikLinkExchange&&) noexcept;

    const tarvik::Bytes& share() const;
    // This end's confirmation for the other end's share; nothing when the share is unusable or
    // one was already answered: each answer lets the other end test one guess at the code.
    std::optional<tarvik::Bytes> receive(tarvik::crypto::ByteView peerShare);
    // Whether a share was answered, so that the other end has had its guess.
    bool answered() const { return !m_peerConfirmation.empty(); }
    // Whether the other end's confirmation shows that it used the same code.
    bool confirm(tarvik::crypto::ByteView peerConfirmation);
    // The 32-byte link key, once confirmed: the exchange's key through HKDF-SHA-256 salted with
    // the code's key label. Empty before.
    const tarvik::Bytes& key() const { return m_key; }

private:
    std::unique_ptr<tarvik::Spake2> m_spake;
    tarvik::Bytes m_sharedKey;
    tarvik::Bytes m_peerConfirmation;
    tarvik::Bytes m_key;
};
