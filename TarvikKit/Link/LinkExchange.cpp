/*
 * Runs one end of the pairing exchange on top of SPAKE2. The constructor turns the code into a
 * password scalar, receive stores what the peer must prove, and confirm checks that proof and
 * derives the link key. The key stays empty until confirm succeeds, which needs an earlier
 * successful receive.
 */
#include "TarvikKit/Link/LinkExchange.hpp"

#include "TarvikPlatform/Spake2.hpp"

using tarvik::Bytes;
using tarvik::crypto::bytesOf;
using tarvik::crypto::ByteView;

namespace {

// The exchange's identities name the room, so a share made for one room is useless in another.
std::string identity(TarvikLinkRole role, const TarvikPairingCode& code)
{
    return std::string(tarvik::rawName(role)) + ":" + code.room;
}

} // namespace

TarvikLinkExchange::TarvikLinkExchange(TarvikLinkRole role, const TarvikPairingCode& code)
{
    const Bytes wide = tarvik::crypto::hkdfSha256(bytesOf(code.secret), bytesOf(TarvikPairingCode::keyLabel),
                                                  bytesOf("password"), 48);
    // Both ends pass the host's identity first and the guest's second; only the side differs. If
    // each put its own first, the two would not agree.
    m_spake = std::make_unique<tarvik::Spake2>(
        role == TarvikLinkRole::host ? tarvik::Spake2::Side::a : tarvik::Spake2::Side::b,
        identity(TarvikLinkRole::host, code), identity(TarvikLinkRole::guest, code),
        tarvik::Spake2::passwordScalar(wide));
}

TarvikLinkExchange::~TarvikLinkExchange()
{
    tarvik::crypto::wipe(m_sharedKey);
    tarvik::crypto::wipe(m_key);
}
// Defaulted here, where Spake2 is complete; the header only declares it.
TarvikLinkExchange::TarvikLinkExchange(TarvikLinkExchange&&) noexcept = default;
TarvikLinkExchange& TarvikLinkExchange::operator=(TarvikLinkExchange&&) noexcept = default;

const Bytes& TarvikLinkExchange::share() const
{
    return m_spake->share();
}

std::optional<Bytes> TarvikLinkExchange::receive(ByteView peerShare)
{
    if (answered())
        return std::nullopt;
    const auto keys = m_spake->finish(peerShare);
    if (!keys)
        return std::nullopt;
    m_sharedKey = keys->sharedKey;
    m_peerConfirmation = keys->peerConfirmation;
    return keys->ownConfirmation;
}

bool TarvikLinkExchange::confirm(ByteView peerConfirmation)
{
    // Before a share is answered the expected value is empty, and an empty confirmation would
    // otherwise match it.
    if (m_peerConfirmation.empty() || !tarvik::crypto::equalSecrets(peerConfirmation, m_peerConfirmation))
        return false;
    m_key = tarvik::crypto::hkdfSha256(m_sharedKey, bytesOf(TarvikPairingCode::keyLabel), {}, 32);
    return true;
}
