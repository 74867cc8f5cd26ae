#include "Support/LinkEvents.hpp"
#include "TarvikKit/Link/LinkClient.hpp"
#include "TarvikKit/Link/LinkHost.hpp"
#include "TarvikPlatform/PskTls.hpp"

#include <gtest/gtest.h>

namespace {

using LinkFrame = TarvikLinkFrame;
using LinkState = TarvikLinkState;
using tarvik::testing::LinkEvents;

const TarvikPairingCode code{"ABCD", "EFGH"};

TarvikLinkHost::Options loopback()
{
    TarvikLinkHost::Options options;
    options.address = "127.0.0.1";
    return options;
}

TarvikLinkPeer peerOf(const TarvikLinkHost& host)
{
    return {"This Computer", {"127.0.0.1", host.port()}};
}

TEST(LocalLink, HostAndClientPairOverTlsAndExchangeFrames)
{
    LinkEvents hostEvents;
    LinkEvents phoneEvents;
    TarvikLinkHost host(loopback());
    TarvikLinkClient phone;
    host.start("This Computer", code, hostEvents.onState(), hostEvents.onFrame());
    ASSERT_EQ(hostEvents.states(1), std::vector<LinkState>{LinkState::waiting("ABCD-EFGH")});
    phone.connect(peerOf(host), code, "Phone", phoneEvents.onState(), phoneEvents.onFrame());

    EXPECT_EQ(phoneEvents.states(2),
              (std::vector<LinkState>{LinkState::connecting(), LinkState::connected("This Computer")}));
    EXPECT_EQ(hostEvents.states(2),
              (std::vector<LinkState>{LinkState::waiting("ABCD-EFGH"), LinkState::connected("Phone")}));
    EXPECT_EQ(hostEvents.frames(1), (std::vector<LinkFrame>{{LinkFrame::Handshake{"Phone"}}}));
    EXPECT_EQ(phoneEvents.frames(1), (std::vector<LinkFrame>{{LinkFrame::Hello{"This Computer", std::nullopt}}}));

    // Too large for one frame: dropped, and the channel carries on.
    phone.send({LinkFrame::System{tarvik::Bytes(6'400'000, 'x')}});
    phone.send({LinkFrame::Run{"test"}});
    host.send({LinkFrame::Pong{}});
    EXPECT_EQ(hostEvents.frames(2),
              (std::vector<LinkFrame>{{LinkFrame::Handshake{"Phone"}}, {LinkFrame::Run{"test"}}}));
    EXPECT_EQ(phoneEvents.frames(2).back(), (LinkFrame{LinkFrame::Pong{}}));

    // A second phone is turned away while the first is connected, and costs no attempt.
    LinkEvents secondEvents;
    TarvikLinkClient second;
    second.connect(peerOf(host), code, "Other phone", secondEvents.onState(), secondEvents.onFrame());
    EXPECT_EQ(secondEvents.states(2).back().kind(), LinkState::Kind::failed);
    EXPECT_EQ(hostEvents.statesSoFar().size(), 2u);

    phone.disconnect();
    EXPECT_TRUE(phoneEvents.waitForState(LinkState::failed("disconnected")));
    EXPECT_EQ(hostEvents.states(3).back(), LinkState::waiting("ABCD-EFGH"));
}

TEST(LocalLink, ABurstOfFramesEachWayArrivesWholeAndInOrder)
{
    LinkEvents hostEvents;
    LinkEvents phoneEvents;
    TarvikLinkHost host(loopback());
    TarvikLinkClient phone;
    host.start("This Computer", code, hostEvents.onState(), hostEvents.onFrame());
    ASSERT_EQ(hostEvents.states(1).size(), 1u);
    phone.connect(peerOf(host), code, "Phone", phoneEvents.onState(), phoneEvents.onFrame());
    ASSERT_TRUE(hostEvents.waitForState(LinkState::connected("Phone")));
    ASSERT_EQ(phoneEvents.frames(1).size(), 1u);

    // Far more than the sockets hold, queued faster than the peer reads: writes stall and resume
    // while more is queued behind them.
    constexpr int count = 5000;
    const std::string padding(4096, '.');
    std::vector<LinkFrame> sent{{LinkFrame::Handshake{"Phone"}}};
    for (int index = 0; index < count; ++index) {
        const LinkFrame frame{LinkFrame::Output{std::to_string(index) + padding}};
        phone.send(frame);
        host.send(frame);
        sent.push_back(frame);
    }
    constexpr std::chrono::minutes patient{2};
    EXPECT_EQ(hostEvents.frames(count + 1, patient), sent);
    sent.front() = {LinkFrame::Hello{"This Computer", std::nullopt}};
    EXPECT_EQ(phoneEvents.frames(count + 1, patient), sent);
    EXPECT_EQ(phoneEvents.statesSoFar().back(), LinkState::connected("This Computer")) << "nothing failed";
}

TEST(LocalLink, AWrongCodeNeverDeliversAFrameAndTheThirdDropEndsHosting)
{
    LinkEvents hostEvents;
    TarvikLinkHost host(loopback());
    host.start("This Computer", code, hostEvents.onState(), hostEvents.onFrame());
    ASSERT_EQ(hostEvents.states(1).size(), 1u);
    std::size_t hostStates = 1;
    for (const char* secret : {"EFGJ", "EFGK", "EFGM"}) {
        LinkEvents phoneEvents;
        TarvikLinkClient phone;
        phone.connect(peerOf(host), {"ABCD", secret}, "Phone", phoneEvents.onState(), phoneEvents.onFrame());
        EXPECT_TRUE(phoneEvents.waitForState(LinkState::failed("wrong code")));
        EXPECT_TRUE(phoneEvents.frames(0).empty());
        // The phone knows the code was wrong as soon as it reads the host's answer, maybe before
        // the host has let go of the channel; as a person would, it tries again once the host has.
        ++hostStates;
        EXPECT_EQ(hostEvents.states(hostStates).size(), hostStates);
    }
    EXPECT_EQ(hostEvents.states(4),
              (std::vector<LinkState>{LinkState::waiting("ABCD-EFGH"), LinkState::waiting("ABCD-EFGH"),
                                      LinkState::waiting("ABCD-EFGH"), LinkState::failed("too many attempts")}));
    EXPECT_TRUE(hostEvents.frames(0).empty());
    EXPECT_EQ(host.port(), 0) << "it no longer listens";
}

TEST(LocalLink, ASilentConnectionIsCutAtTheHandshakeTimeOutAndARestartCountsAfresh)
{
    LinkEvents hostEvents;
    TarvikLinkHost::Options options = loopback();
    options.handshakeTimeout = std::chrono::milliseconds(50);
    TarvikLinkHost host(options);
    host.start("This Computer", code, hostEvents.onState(), hostEvents.onFrame());
    ASSERT_EQ(hostEvents.states(1).size(), 1u);
    const tarvik::UniqueFd silent = tarvik::connectTcp("127.0.0.1", host.port(), std::chrono::seconds(5));
    EXPECT_EQ(hostEvents.states(2).back(), LinkState::waiting("ABCD-EFGH"));

    // Connected, then restarted: the old channel's late close is no attempt of the new hosting.
    LinkEvents phoneEvents;
    TarvikLinkClient phone(TarvikLinkClient::Options{std::chrono::seconds(10), nullptr});
    host.stop();
    TarvikLinkHost::Options patient = loopback();
    TarvikLinkHost second(patient);
    second.start("This Computer", {"JKMN", "PQRS"}, hostEvents.onState(), hostEvents.onFrame());
    EXPECT_EQ(hostEvents.states(3).back(), LinkState::waiting("JKMN-PQRS"));
    phone.connect(peerOf(second), {"JKMN", "PQRS"}, "Phone", phoneEvents.onState(), phoneEvents.onFrame());
    EXPECT_TRUE(hostEvents.waitForState(LinkState::connected("Phone")));
    second.start("This Computer", {"TVWX", "YZ23"}, hostEvents.onState(), hostEvents.onFrame());
    EXPECT_TRUE(hostEvents.waitForState(LinkState::waiting("TVWX-YZ23")));
    EXPECT_TRUE(phoneEvents.waitForState(LinkState::failed("disconnected")));
    const auto states = hostEvents.statesSoFar();
    EXPECT_EQ(states.back(), LinkState::waiting("TVWX-YZ23")) << "the dropped phone of the old code reports nothing";
}

} // namespace
