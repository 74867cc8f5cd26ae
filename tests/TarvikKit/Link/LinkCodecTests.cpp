#include "TarvikKit/Link/LinkCodec.hpp"
#include "TarvikKit/Link/LinkState.hpp"

#include "../KitTesting.hpp"

#include <gtest/gtest.h>

namespace {

using LinkFrame = TarvikLinkFrame;
using TarvikLinkCodec::Failure;

std::string header(std::uint32_t length)
{
    return {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
            static_cast<char>(length)};
}

TEST(LinkCodec, PingHasItsDocumentedWireFormAndFramesArriveInPieces)
{
    const std::string ping = TarvikLinkCodec::encode({LinkFrame::Ping{}});
    EXPECT_EQ(ping, header(11) + R"({"ping":{}})");

    const LinkFrame hello{LinkFrame::Hello{"This Mac", std::nullopt}};
    const LinkFrame run{LinkFrame::Run{"test"}};
    const std::string third = TarvikLinkCodec::encode(run);
    std::string buffer = TarvikLinkCodec::encode(hello) + ping + third.substr(0, 7);
    EXPECT_EQ(TarvikLinkCodec::decode(buffer), (std::vector<LinkFrame>{hello, {LinkFrame::Ping{}}}));
    EXPECT_EQ(buffer, third.substr(0, 7));
    buffer += third.substr(7);
    EXPECT_EQ(TarvikLinkCodec::decode(buffer), std::vector<LinkFrame>{run});
    EXPECT_TRUE(buffer.empty());

    for (std::string partial : {std::string("\0\0\0", 3), header(20) + "0123456789"}) {
        const std::string before = partial;
        EXPECT_TRUE(TarvikLinkCodec::decode(partial).empty());
        EXPECT_EQ(partial, before);
    }
}

TEST(LinkCodec, LimitsAndMalformedBodies)
{
    std::string atLimit = header(8'388'608);
    EXPECT_TRUE(TarvikLinkCodec::decode(atLimit).empty());
    std::string overLimit = header(8'388'609);
    EXPECT_EQ(tarvik::testing::errorOf<Failure>([&] { TarvikLinkCodec::decode(overLimit); }),
              Failure::tooLarge(8'388'609));
    EXPECT_EQ(overLimit, header(8'388'609));

    std::string empty = header(0);
    EXPECT_EQ(tarvik::testing::errorOf<Failure>([&] { TarvikLinkCodec::decode(empty); }), Failure::malformed());
    EXPECT_TRUE(empty.empty());
    std::string goodThenBad = TarvikLinkCodec::encode({LinkFrame::Pong{}}) + header(3) + "{{{";
    EXPECT_THROW(TarvikLinkCodec::decode(goodThenBad), Failure);

    // Base64 grows the brain by a third: a document under the limit can still make too big a frame.
    const LinkFrame brain{LinkFrame::System{tarvik::Bytes(6'400'000, 'x')}};
    const auto refused = tarvik::testing::errorOf<Failure>([&] { TarvikLinkCodec::encode(brain); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), Failure::Kind::tooLarge);
}

TEST(LinkFrame, ReadsEachCaseAndRefusesWhatIsNotOneFrame)
{
    struct Case {
        std::string json;
        std::optional<LinkFrame> expected;
    };
    const std::vector<Case> cases{
        {R"({"hello":{"machine":"This Mac"}})", LinkFrame{LinkFrame::Hello{"This Mac", std::nullopt}}},
        {R"({"hello":{"machine":"M","project":"P"}})", LinkFrame{LinkFrame::Hello{"M", "P"}}},
        {R"({"handshake":{"device":"Phone"}})", LinkFrame{LinkFrame::Handshake{"Phone"}}},
        {R"({"system":{"_0":"AAE="}})", LinkFrame{LinkFrame::System{{0, 1}}}},
        {R"({"output":{"_0":"x"}})", LinkFrame{LinkFrame::Output{"x"}}},
        {R"({"finished":{"label":"b","exitCode":-1}})", LinkFrame{LinkFrame::Finished{"b", -1}}},
        {R"({"run":{"recipe":"Test"}})", LinkFrame{LinkFrame::Run{"Test"}}},
        {R"({"ping":{},"extra":1})", LinkFrame{LinkFrame::Ping{}}},
        {R"({"pong":{}})", LinkFrame{LinkFrame::Pong{}}},
        {R"({})", std::nullopt},
        {R"({"ping":{},"pong":{}})", std::nullopt},
        {R"({"ping":null})", std::nullopt},
        {R"({"finished":{"label":"b","exitCode":2147483648}})", std::nullopt},
        {R"({"turn":{"_0":{"chat":"00000000-0000-4000-8000-000000000002","author":"person","text":"t"}}})",
         std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.expected) {
            const LinkFrame read = LinkFrame::read(c.json);
            EXPECT_EQ(read, *c.expected);
            EXPECT_EQ(LinkFrame::read(read.json()), read);
        } else {
            EXPECT_THROW(LinkFrame::read(c.json), tarvik::json::DecodeError);
        }
    }
    EXPECT_EQ(kit::readFailure<LinkFrame>("{}").detail, "Invalid number of keys found, expected one.");
    const LinkFrame bareHello{LinkFrame::Hello{"This Mac", std::nullopt}};
    EXPECT_EQ(bareHello.json(), R"({"hello":{"machine":"This Mac"}})");

    const TarvikLinkTurn turn{
        kit::uuid(1), kit::uuid(2), "", TarvikLinkTurn::Author::tarvik, "Done.", tarvik::Date{770479200},
        "orb",        std::nullopt};
    const LinkFrame turnFrame{LinkFrame::Turn{turn}};
    EXPECT_EQ(LinkFrame::read(turnFrame.json()), turnFrame);
    const std::size_t hash = std::hash<LinkFrame>{}(turnFrame);
    EXPECT_EQ(std::hash<LinkFrame>{}(LinkFrame::read(turnFrame.json())), hash);
}

TEST(LinkState, EqualityAndConnectedness)
{
    using LinkState = TarvikLinkState;
    EXPECT_TRUE(LinkState::connected("A").isConnected());
    EXPECT_NE(LinkState::connected("A"), LinkState::connected("B"));
    EXPECT_EQ(LinkState::failed("too many attempts"), LinkState::failed("too many attempts"));
    EXPECT_NE(LinkState::failed("too many attempts"), LinkState::failed("disconnected"));
    EXPECT_NE(LinkState::waiting(""), LinkState::idle());
    EXPECT_FALSE(LinkState::waiting("ABCD-EFGH").isConnected());
    EXPECT_EQ(std::hash<LinkState>{}(LinkState::connected("A")), std::hash<LinkState>{}(LinkState::connected("A")));
}

} // namespace
