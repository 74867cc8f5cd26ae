/*
 * Runs one side of a password-based key agreement on the P-256 curve. The constructor picks a
 * scalar, blinds its public point with the password and keeps the result as the share to send;
 * `finish` takes the other side's share, removes that side's blinding and derives the keys from a
 * hashed transcript. The password and scalar stay in the object between the two steps and are
 * wiped with it. A failure of the crypto library throws, while an unusable peer share gives no
 * keys.
 */
#include "TarvikPlatform/Spake2.hpp"

#include "TarvikPlatform/Hash.hpp"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <stdexcept>

namespace tarvik {

namespace {

// The group's fixed points M and N, compressed, with no known discrete logarithm (RFC 9382, 6).
constexpr std::uint8_t pointM[33] = {0x02, 0x88, 0x6e, 0x2f, 0x97, 0xac, 0xe4, 0x6e, 0x55, 0xba, 0x9d,
                                     0xd7, 0x24, 0x25, 0x79, 0xf2, 0x99, 0x3b, 0x64, 0xe1, 0x6e, 0xf3,
                                     0xdc, 0xab, 0x95, 0xaf, 0xd4, 0x97, 0x33, 0x3d, 0x8f, 0xa1, 0x2f};
constexpr std::uint8_t pointN[33] = {0x03, 0xd8, 0xbb, 0xd6, 0xc6, 0x39, 0xc6, 0x29, 0x37, 0xb0, 0x4d,
                                     0x99, 0x7f, 0x38, 0xc3, 0x77, 0x07, 0x19, 0xc6, 0x29, 0xd7, 0x01,
                                     0x4d, 0x49, 0xa2, 0x4b, 0x4f, 0x98, 0xba, 0xa1, 0x29, 0x2b, 0x49};
constexpr std::size_t scalarLength = 32;
constexpr std::size_t pointLength = 65;

[[noreturn]] void unavailable()
{
    throw std::runtime_error("P-256 arithmetic failed in the crypto library.");
}

using Number = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;
using Point = std::unique_ptr<EC_POINT, decltype(&EC_POINT_clear_free)>;

// Reads big-endian bytes; no bytes give zero, which also serves as the place for a result.
Number number(ByteView bytes = {})
{
    Number value(bytes.empty() ? BN_new() : BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr),
                 &BN_clear_free);
    if (!value)
        unavailable();
    return value;
}

// Pads with leading zeros to 32 bytes, so 258 becomes thirty zeros, then 01 02; a number that
// needs more bytes throws.
Bytes scalarBytes(const BIGNUM* value)
{
    Bytes bytes(scalarLength);
    if (BN_bn2binpad(value, bytes.data(), static_cast<int>(bytes.size())) < 0)
        unavailable();
    return bytes;
}

// Writes the length as eight bytes, lowest first, then the piece: 300 bytes start with 2c 01 and
// six zeros. The prefix fixes where a piece ends, so "ab", "c" and "a", "bc" give different
// transcripts.
void appendPrefixed(Bytes& transcript, ByteView piece)
{
    std::uint64_t size = piece.size();
    for (int index = 0; index < 8; ++index, size >>= 8)
        transcript.push_back(static_cast<std::uint8_t>(size & 0xff));
    transcript.insert(transcript.end(), piece.begin(), piece.end());
}

} // namespace

// The constructor and each call build their own, so no scratch context is shared between calls.
struct Spake2::Group {
    std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group{EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1),
                                                              &EC_GROUP_free};
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context{BN_CTX_new(), &BN_CTX_free};

    Group()
    {
        if (!group || !context)
            unavailable();
    }
    const BIGNUM* order() const { return EC_GROUP_get0_order(group.get()); }
    Point point() const
    {
        Point value(EC_POINT_new(group.get()), &EC_POINT_clear_free);
        if (!value)
            unavailable();
        return value;
    }
    // Nothing when the bytes are not an encoded point of the curve.
    std::optional<Point> decode(ByteView bytes) const
    {
        Point value = point();
        if (EC_POINT_oct2point(group.get(), value.get(), bytes.data(), bytes.size(), context.get()) != 1)
            return std::nullopt;
        return value;
    }
    // The identity encodes to a single byte, so it fails the length check and throws; `finish`
    // rules it out first.
    Bytes encode(const EC_POINT* value) const
    {
        Bytes bytes(pointLength);
        if (EC_POINT_point2oct(group.get(), value, POINT_CONVERSION_UNCOMPRESSED, bytes.data(), bytes.size(),
                               context.get()) != pointLength)
            unavailable();
        return bytes;
    }
    bool isIdentity(const EC_POINT* value) const { return EC_POINT_is_at_infinity(group.get(), value) == 1; }
};

Spake2::Spake2(Side side, std::string identityA, std::string identityB, ByteView password,
               std::optional<Bytes> fixedScalar)
    : m_side(side),
      m_identityA(std::move(identityA)),
      m_identityB(std::move(identityB)),
      m_password(password.begin(), password.end())
{
    const Group group;
    const Number w = number(password);
    Number x = number();
    if (fixedScalar) {
        x = number(*fixedScalar);
    } else {
        // x in [1, order - 1]: a zero scalar would send w·M alone.
        do {
            if (BN_priv_rand_range(x.get(), group.order()) != 1)
                unavailable();
        } while (BN_is_zero(x.get()));
    }
    m_scalar = scalarBytes(x.get());
    const auto blind = group.decode(side == Side::a ? ByteView(pointM) : ByteView(pointN));
    if (!blind)
        unavailable();
    Point share = group.point();
    // With G the generator, the share is x·G + w·M for side a and x·G + w·N for side b; `finish`
    // takes off the other side's blind.
    if (EC_POINT_mul(group.group.get(), share.get(), x.get(), blind->get(), w.get(), group.context.get()) != 1)
        unavailable();
    m_share = group.encode(share.get());
}

Spake2::~Spake2()
{
    crypto::wipe(m_password);
    crypto::wipe(m_scalar);
}

Bytes Spake2::passwordScalar(ByteView wide)
{
    // Forty bytes are 320 bits, 64 more than the order has, and that surplus keeps the remainder
    // close to uniform.
    if (wide.size() < 40)
        throw std::invalid_argument("A password scalar needs at least 40 bytes.");
    const Group group;
    const Number value = number(wide);
    Number reduced = number();
    if (BN_nnmod(reduced.get(), value.get(), group.order(), group.context.get()) != 1)
        unavailable();
    return scalarBytes(reduced.get());
}

std::optional<Spake2::Keys> Spake2::finish(ByteView peerShare) const
{
    const Group group;
    // Keeps out compressed points and the one-byte identity before any decoding.
    if (peerShare.size() != pointLength)
        return std::nullopt;
    const auto peer = group.decode(peerShare);
    if (!peer || group.isIdentity(peer->get()))
        return std::nullopt;
    const auto peerBlind = group.decode(m_side == Side::a ? ByteView(pointN) : ByteView(pointM));
    if (!peerBlind)
        unavailable();
    const Number w = number(m_password);
    const Number x = number(m_scalar);
    // K = x·(peer − w·blind), the cofactor being 1.
    Point unblinded = group.point();
    Point key = group.point();
    // One point is reused: w·blind, its negative, then the peer's point added. The chain stops at
    // the first failure, so no later step works on an unfinished value.
    if (EC_POINT_mul(group.group.get(), unblinded.get(), nullptr, peerBlind->get(), w.get(), group.context.get()) !=
            1 ||
        EC_POINT_invert(group.group.get(), unblinded.get(), group.context.get()) != 1 ||
        EC_POINT_add(group.group.get(), unblinded.get(), peer->get(), unblinded.get(), group.context.get()) != 1 ||
        EC_POINT_mul(group.group.get(), key.get(), nullptr, unblinded.get(), x.get(), group.context.get()) != 1)
        unavailable();
    // A peer share equal to w·blind leaves the identity after unblinding, and x times that is the
    // identity whatever x is, so the key would hold no secret.
    if (group.isIdentity(key.get()))
        return std::nullopt;

    // Ordered by role, not by own and peer, so both sides hash the same bytes.
    const ByteView shareA = m_side == Side::a ? ByteView(m_share) : peerShare;
    const ByteView shareB = m_side == Side::a ? peerShare : ByteView(m_share);
    Bytes transcript;
    appendPrefixed(transcript, crypto::bytesOf(m_identityA));
    appendPrefixed(transcript, crypto::bytesOf(m_identityB));
    appendPrefixed(transcript, shareA);
    appendPrefixed(transcript, shareB);
    appendPrefixed(transcript, group.encode(key.get()));
    // The bytes go in as given, so both sides need the same length too: a scalar without its
    // leading zeros is the same w but changes the keys. `passwordScalar` returns the full 32
    // bytes.
    appendPrefixed(transcript, m_password);

    const auto digest = sha256(std::string_view(reinterpret_cast<const char*>(transcript.data()), transcript.size()));
    Keys keys;
    // The digest has 32 bytes: the first half is the shared key, the second only feeds the
    // confirmation keys.
    keys.sharedKey.assign(digest.begin(), digest.begin() + 16);
    const ByteView authenticationKey(digest.data() + 16, 16);
    const Bytes confirmationKeys = crypto::hkdfSha256(authenticationKey, {}, crypto::bytesOf("ConfirmationKeys"), 32);
    const Bytes confirmA = crypto::hmacSha256(ByteView(confirmationKeys).first(16), transcript);
    const Bytes confirmB = crypto::hmacSha256(ByteView(confirmationKeys).subspan(16), transcript);
    // Nothing is compared here: the caller has to match `peerConfirmation` with what arrives
    // before relying on `sharedKey`.
    keys.ownConfirmation = m_side == Side::a ? confirmA : confirmB;
    keys.peerConfirmation = m_side == Side::a ? confirmB : confirmA;
    // It holds the password and the shared point.
    crypto::wipe(transcript);
    return keys;
}

} // namespace tarvik
