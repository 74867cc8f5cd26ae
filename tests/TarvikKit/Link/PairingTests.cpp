#include "TarvikKit/Link/LinkExchange.hpp"
#include "TarvikKit/Link/LinkSeal.hpp"
#include "TarvikKit/Link/PairingCode.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using Frame = TarvikLinkFrame;
using tarvik::Bytes;

TEST(PairingCode, ParsesTypedTextOnlyWhenExactlyEightAlphabetCharactersRemain)
{
    const TarvikPairingCode expected{"ABCD", "EFGH"};
    struct Case {
        std::string typed;
        std::optional<TarvikPairingCode> code;
    };
    const std::vector<Case> cases{
        {"abcd-efgh", expected},     {"ABCD EFGH", expected},    {"A B C D E F G H ", expected},
        {"ABCDEFG0", std::nullopt},  {"ABCDEFGO", std::nullopt}, {"000 000", std::nullopt},
        {"ABCDEFGHJ", std::nullopt}, {"ABCDEFG", std::nullopt},  {"ABCDEFGI", std::nullopt},
        {"abcd-efgl", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TarvikPairingCode::parse(c.typed), c.code);
    }
    EXPECT_EQ(expected.display(), "ABCD-EFGH");
    EXPECT_EQ(expected.text(), "ABCDEFGH");
}

TEST(PairingCode, GeneratedCodesUseTheAlphabetAndParseBack)
{
    std::set<std::string> seen;
    for (int index = 0; index < 200; ++index) {
        const TarvikPairingCode code = TarvikPairingCode::generate();
        ASSERT_EQ(code.room.size(), 4u);
        ASSERT_EQ(code.secret.size(), 4u);
        EXPECT_EQ(code.text().find_first_not_of(TarvikPairingCode::alphabet), std::string::npos);
        EXPECT_EQ(TarvikPairingCode::parse(code.display()), code);
        EXPECT_EQ(TarvikPairingCode::parse(code.text()), code);
        seen.insert(code.text());
    }
    EXPECT_GT(seen.size(), 190u);
    EXPECT_EQ(TarvikPairingCode::keyLabel.size(), 14u);
}

// Runs both ends' exchange through to their keys, or nothing when either end refuses.
std::optional<std::pair<Bytes, Bytes>> exchange(const TarvikPairingCode& hostCode, const TarvikPairingCode& guestCode)
{
    TarvikLinkExchange host(TarvikLinkRole::host, hostCode);
    TarvikLinkExchange guest(TarvikLinkRole::guest, guestCode);
    const auto hostConfirmation = host.receive(guest.share());
    const auto guestConfirmation = guest.receive(host.share());
    if (!hostConfirmation || !guestConfirmation)
        return std::nullopt;
    const bool hostTrusts = host.confirm(*guestConfirmation);
    const bool guestTrusts = guest.confirm(*hostConfirmation);
    EXPECT_EQ(hostTrusts, guestTrusts);
    if (!hostTrusts)
        return std::nullopt;
    return std::pair{host.key(), guest.key()};
}

TEST(LinkExchange, AgreesOnlyOnTheSameCodeAndFreshKeysEachTime)
{
    const TarvikPairingCode code{"ABCD", "EFGH"};
    const auto first = exchange(code, code);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, first->second);
    EXPECT_EQ(first->first.size(), 32u);
    const auto second = exchange(code, code);
    ASSERT_TRUE(second);
    EXPECT_NE(second->first, first->first);

    EXPECT_FALSE(exchange(code, {"ABCD", "EFGJ"}));
    // The room is bound into the exchange too.
    EXPECT_FALSE(exchange(code, {"ABCE", "EFGH"}));

    TarvikLinkExchange host(TarvikLinkRole::host, code);
    EXPECT_FALSE(host.confirm(Bytes(32, 0)));
    EXPECT_TRUE(host.key().empty());
    EXPECT_FALSE(host.receive(Bytes(65, 4)));
}

TEST(LinkSeal, OpensOnceForThePeerAndDropsReplayReorderAndReflection)
{
    const Bytes key(32, 7);
    TarvikLinkSession host(key, TarvikLinkRole::host);
    TarvikLinkSession guest(key, TarvikLinkRole::guest);
    const Frame ping{Frame::Ping{}};
    const Bytes first = host.seal(ping);
    const Bytes second = host.seal({Frame::Run{"build"}});
    EXPECT_EQ(first.size(), ping.json().size() + 28);
    EXPECT_NE(first, TarvikLinkSeal::seal(ping, key, TarvikLinkRole::host, 0));

    EXPECT_FALSE(host.open(first)) << "a message sent back to its sender";
    EXPECT_EQ(guest.open(second), (Frame{Frame::Run{"build"}}));
    EXPECT_FALSE(guest.open(first)) << "an older message after a newer one";
    EXPECT_FALSE(guest.open(second)) << "the same message again";

    TarvikLinkSession fresh(key, TarvikLinkRole::guest);
    Bytes flipped = first;
    flipped[20] ^= 1;
    const Bytes later = TarvikLinkSeal::seal(ping, key, TarvikLinkRole::host, 5);
    TarvikLinkSession otherKey(Bytes(32, 8), TarvikLinkRole::guest);
    EXPECT_FALSE(otherKey.open(first));
    EXPECT_FALSE(fresh.open(flipped));
    EXPECT_FALSE(fresh.open(Bytes(first.begin(), first.begin() + 27)));
    EXPECT_EQ(fresh.open(first), ping);
    EXPECT_EQ(fresh.open(later), ping) << "a gap in the sequence is no replay";
}

} // namespace
