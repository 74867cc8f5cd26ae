/*
 * Checks the wire format that link frames travel in, the JSON inside them, and the comparison of
 * link states. A frame is sent as a four-byte length followed by its JSON body. The decoder takes
 * whole frames off the front of a buffer and leaves an unfinished one there, so the caller appends
 * new bytes to the same buffer and decodes again. Expected bytes are built with a separate header
 * helper, so encoder and decoder are not merely checked against each other.
 */
#include "TarvikKit/Link/LinkCodec.hpp"
#include "TarvikKit/Link/LinkState.hpp"

#include "../KitTesting.hpp"

#include <gtest/gtest.h>

namespace {

using Frame = TarvikLinkFrame;
using TarvikLinkCodec::Failure;

// Writes the length with its highest byte first. Each cast keeps the low eight bits of the shifted
// value, so 11 becomes 0, 0, 0, 11. The brace list builds the string from four characters, which
// keeps the zero bytes.
std::string header(std::uint32_t length)
{
    return {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
            static_cast<char>(length)};
}

TEST(LinkCodec, PingHasItsDocumentedWireFormAndFramesArriveInPieces)
{
    const std::string ping = TarvikLinkCodec::encode({Frame::Ping{}});
    // The length counts the body alone: the JSON text is 11 characters, and the 4 header bytes are
    // not included.
    EXPECT_EQ(ping, header(11) + R"({"ping":{}})");

    const Frame hello{Frame::Hello{"This Mac", std::nullopt}};
    const Frame run{Frame::Run{"test"}};
    const std::string third = TarvikLinkCodec::encode(run);
    // Seven bytes of the third frame are its full header and the first three bytes of its body, so
    // the decoder knows the length but must wait.
    std::string buffer = TarvikLinkCodec::encode(hello) + ping + third.substr(0, 7);
    EXPECT_EQ(TarvikLinkCodec::decode(buffer), (std::vector<Frame>{hello, {Frame::Ping{}}}));
    EXPECT_EQ(buffer, third.substr(0, 7));
    buffer += third.substr(7);
    EXPECT_EQ(TarvikLinkCodec::decode(buffer), std::vector<Frame>{run});
    EXPECT_TRUE(buffer.empty());

    // Too few bytes for a header, then a header that promises 20 bytes with 10 present. Both must
    // wait without touching the buffer. The explicit size of 3 is needed because a plain literal
    // would end at its first zero byte.
    for (std::string partial : {std::string("\0\0\0", 3), header(20) + "0123456789"}) {
        const std::string before = partial;
        EXPECT_TRUE(TarvikLinkCodec::decode(partial).empty());
        EXPECT_EQ(partial, before);
    }
}

TEST(LinkCodec, LimitsAndMalformedBodies)
{
    std::string atLimit = header(8'388'608);
    // A length exactly at the limit is accepted, and the decoder simply waits for the body.
    EXPECT_TRUE(TarvikLinkCodec::decode(atLimit).empty());
    std::string overLimit = header(8'388'609);
    // One byte more is refused from the header alone, before any body arrives, and the header
    // stays in the buffer.
    EXPECT_EQ(tarvik::testing::errorOf<Failure>([&] { TarvikLinkCodec::decode(overLimit); }),
              Failure::tooLarge(8'388'609));
    EXPECT_EQ(overLimit, header(8'388'609));

    // An empty body is not JSON, so it is malformed. Unlike the oversized case, the bytes of the
    // bad frame are taken off the buffer.
    std::string empty = header(0);
    EXPECT_EQ(tarvik::testing::errorOf<Failure>([&] { TarvikLinkCodec::decode(empty); }), Failure::malformed());
    EXPECT_TRUE(empty.empty());
    std::string goodThenBad = TarvikLinkCodec::encode({Frame::Pong{}}) + header(3) + "{{{";
    // The error wins over the good frame in front of it: the call throws, so the Pong is not
    // returned.
    EXPECT_THROW(TarvikLinkCodec::decode(goodThenBad), Failure);

    // Base64 grows the brain by a third: a document under the limit can still make too big a frame.
    const Frame brain{Frame::System{tarvik::Bytes(6'400'000, 'x')}};
    // 6,400,000 bytes become 8,533,336 Base64 characters, which is over the limit of 8,388,608
    // even before the JSON around them.
    const auto refused = tarvik::testing::errorOf<Failure>([&] { TarvikLinkCodec::encode(brain); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), Failure::Kind::tooLarge);
}

TEST(LinkFrame, ReadsEachCaseAndRefusesWhatIsNotOneFrame)
{
    struct Case {
        std::string json;
        std::optional<Frame> expected;
    };
    // An entry without an expected frame must throw. Unknown keys beside a known one are ignored,
    // but two known keys, none at all, or null as the content are refused. The exit code
    // 2147483648 is one more than a signed 32-bit integer holds, and the turn lacks its id.
    const std::vector<Case> cases{
        {R"({"hello":{"machine":"This Mac"}})", Frame{Frame::Hello{"This Mac", std::nullopt}}},
        {R"({"hello":{"machine":"M","project":"P"}})", Frame{Frame::Hello{"M", "P"}}},
        {R"({"handshake":{"device":"Phone"}})", Frame{Frame::Handshake{"Phone"}}},
        {R"({"system":{"_0":"AAE="}})", Frame{Frame::System{{0, 1}}}},
        {R"({"output":{"_0":"x"}})", Frame{Frame::Output{"x"}}},
        {R"({"finished":{"label":"b","exitCode":-1}})", Frame{Frame::Finished{"b", -1}}},
        {R"({"run":{"recipe":"Test"}})", Frame{Frame::Run{"Test"}}},
        {R"({"ping":{},"extra":1})", Frame{Frame::Ping{}}},
        {R"({"pong":{}})", Frame{Frame::Pong{}}},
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
            const Frame read = Frame::read(c.json);
            EXPECT_EQ(read, *c.expected);
            // Reading back what was written must give the same frame, although the text may
            // differ, as when an extra key is dropped.
            EXPECT_EQ(Frame::read(read.json()), read);
        } else {
            EXPECT_THROW(Frame::read(c.json), tarvik::json::DecodeError);
        }
    }
    EXPECT_EQ(kit::readFailure<Frame>("{}").detail, "Invalid number of keys found, expected one.");
    const Frame bareHello{Frame::Hello{"This Mac", std::nullopt}};
    // An absent project is left out of the JSON, not written as null.
    EXPECT_EQ(bareHello.json(), R"({"hello":{"machine":"This Mac"}})");

    const TarvikLinkTurn turn{
        kit::uuid(1), kit::uuid(2), "", TarvikLinkTurn::Author::tarvik, "Done.", tarvik::Date{770479200},
        "orb",        std::nullopt};
    const Frame turnFrame{Frame::Turn{turn}};
    EXPECT_EQ(Frame::read(turnFrame.json()), turnFrame);
    const std::size_t hash = std::hash<Frame>{}(turnFrame);
    // Frames that compare equal must hash alike, even when one of them was rebuilt from text.
    EXPECT_EQ(std::hash<Frame>{}(Frame::read(turnFrame.json())), hash);
}

// Equality takes in both the kind of state and the text it carries, so connections to two machines
// differ, as do failures with different reasons.
TEST(LinkState, EqualityAndConnectedness)
{
    using State = TarvikLinkState;
    EXPECT_TRUE(State::connected("A").isConnected());
    EXPECT_NE(State::connected("A"), State::connected("B"));
    EXPECT_EQ(State::failed("too many attempts"), State::failed("too many attempts"));
    EXPECT_NE(State::failed("too many attempts"), State::failed("disconnected"));
    EXPECT_NE(State::waiting(""), State::idle());
    EXPECT_FALSE(State::waiting("ABCD-EFGH").isConnected());
    EXPECT_EQ(std::hash<State>{}(State::connected("A")), std::hash<State>{}(State::connected("A")));
}

} // namespace
