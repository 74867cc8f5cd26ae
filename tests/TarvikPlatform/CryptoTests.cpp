/*
 * Checks key derivation against a known vector, and authenticated encryption by a round trip
 * followed by refusals. One message is sealed once and then opened again and again, with a single
 * input changed each time, so each refusal can be traced to that input.
 */
#include "TarvikPlatform/Crypto.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace crypto = tarvik::crypto;
using crypto::ByteView;
using tarvik::Bytes;

// Takes two digits per byte. The bound index + 1 < size drops an odd last digit, so "0b1" gives
// the single byte 0x0b.
Bytes hex(std::string_view text)
{
    Bytes bytes;
    for (std::size_t index = 0; index + 1 < text.size(); index += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(index, 2)), nullptr, 16)));
    return bytes;
}

// RFC 5869, test case 1.
TEST(Crypto, HkdfMatchesThePublishedVector)
{
    EXPECT_EQ(crypto::hkdfSha256(hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), hex("000102030405060708090a0b0c"),
                                 hex("f0f1f2f3f4f5f6f7f8f9"), 42),
              hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
}

TEST(Crypto, GcmOpensOnlyWhatWasSealedUnderTheSameKeyNonceAndData)
{
    const Bytes key(32, 1);
    const Bytes nonce(12, 2);
    const Bytes sealed = crypto::aes256GcmSeal(key, nonce, crypto::bytesOf("frame"), crypto::bytesOf("host"));
    // GCM pads nothing: five bytes of text stay five, and the tag adds 16.
    EXPECT_EQ(sealed.size(), 5u + 16u);
    const ByteView frame = crypto::bytesOf("frame");
    EXPECT_EQ(crypto::aes256GcmOpen(key, nonce, sealed, crypto::bytesOf("host")), Bytes(frame.begin(), frame.end()));

    Bytes flipped = sealed;
    flipped[0] ^= 1;
    const Bytes otherKey(32, 3);
    EXPECT_FALSE(crypto::aes256GcmOpen(otherKey, nonce, sealed, crypto::bytesOf("host")));
    EXPECT_FALSE(crypto::aes256GcmOpen(key, Bytes(12, 9), sealed, crypto::bytesOf("host")));
    EXPECT_FALSE(crypto::aes256GcmOpen(key, nonce, sealed, crypto::bytesOf("guest")));
    EXPECT_FALSE(crypto::aes256GcmOpen(key, nonce, flipped, crypto::bytesOf("host")));
    // Fifteen bytes are too short to hold even the tag, so there is no text to open.
    EXPECT_FALSE(crypto::aes256GcmOpen(key, nonce, Bytes(15, 0), {}));
}

} // namespace
