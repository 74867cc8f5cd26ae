#include "TarvikPlatform/Spake2.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using tarvik::Bytes;
using tarvik::Spake2;

Bytes hex(std::string_view text)
{
    Bytes bytes;
    for (std::size_t index = 0; index + 1 < text.size(); index += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(index, 2)), nullptr, 16)));
    return bytes;
}

// The first vector of RFC 9382, Appendix B: A = "server", B = "client".
TEST(Spake2, MatchesThePublishedVector)
{
    const Bytes w = hex("2ee57912099d31560b3a44b1184b9b4866e904c49d12ac5042c97dca461b1a5f");
    const Spake2 a(Spake2::Side::a, "server", "client", w,
                   hex("43dd0fd7215bdcb482879fca3220c6a968e66d70b1356cac18bb26c84a78d729"));
    const Spake2 b(Spake2::Side::b, "server", "client", w,
                   hex("dcb60106f276b02606d8ef0a328c02e4b629f84f89786af5befb0bc75b6e66be"));
    EXPECT_EQ(a.share(), hex("04a56fa807caaa53a4d28dbb9853b9815c61a411118a6fe516a8798434751470f9010153ac33d0d5f2047f"
                             "fdb1a3e42c9b4e6be662766e1eeb4116988ede5f912c"));
    EXPECT_EQ(b.share(), hex("0406557e482bd03097ad0cbaa5df82115460d951e3451962f1eaf4367a420676d09857ccbc522686c83d"
                             "1852abfa8ed6e4a1155cf8f1543ceca528afb591a1e0b7"));
    const auto keysA = a.finish(b.share());
    const auto keysB = b.finish(a.share());
    ASSERT_TRUE(keysA && keysB);
    EXPECT_EQ(keysA->sharedKey, hex("0e0672dc86f8e45565d338b0540abe69"));
    EXPECT_EQ(keysB->sharedKey, keysA->sharedKey);
    const Bytes confirmA = hex("58ad4aa88e0b60d5061eb6b5dd93e80d9c4f00d127c65b3b35b1b5281fee38f0");
    const Bytes confirmB = hex("d3e2e547f1ae04f2dbdbf0fc4b79f8ecff2dff314b5d32fe9fcef2fb26dc459b");
    EXPECT_EQ(keysA->ownConfirmation, confirmA);
    EXPECT_EQ(keysA->peerConfirmation, confirmB);
    EXPECT_EQ(keysB->ownConfirmation, confirmB);
    EXPECT_EQ(keysB->peerConfirmation, confirmA);
}

TEST(Spake2, DifferentPasswordsDisagreeAndBadSharesAreRefused)
{
    const Bytes wide(48, 7);
    Bytes other = wide;
    other[47] = 8;
    const Bytes w = Spake2::passwordScalar(wide);
    const Spake2 a(Spake2::Side::a, "host", "guest", w);
    const Spake2 b(Spake2::Side::b, "host", "guest", w);
    const Spake2 wrong(Spake2::Side::b, "host", "guest", Spake2::passwordScalar(other));

    const auto agreed = a.finish(b.share());
    ASSERT_TRUE(agreed);
    EXPECT_EQ(agreed->sharedKey, b.finish(a.share())->sharedKey);
    const auto mismatched = a.finish(wrong.share());
    ASSERT_TRUE(mismatched);
    EXPECT_NE(mismatched->sharedKey, wrong.finish(a.share())->sharedKey);
    EXPECT_NE(mismatched->peerConfirmation, wrong.finish(a.share())->ownConfirmation);

    Bytes offCurve = b.share();
    offCurve[64] ^= 1;
    Bytes identity(1, 0);
    for (const Bytes& bad : {offCurve, identity, Bytes(65, 0), Bytes(b.share().begin(), b.share().end() - 1)})
        EXPECT_FALSE(a.finish(bad));
}

} // namespace
