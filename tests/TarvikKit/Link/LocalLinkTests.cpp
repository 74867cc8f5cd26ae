#include "Support/LinkEvents.hpp"
#include "TarvikKit/Link/LinkClient.hpp"
#include "TarvikKit/Link/LinkHost.hpp"
#include "TarvikPlatform/PskTls.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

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

// A discovery service that advertises nothing, as on a desktop without the Avahi daemon.
struct NoDiscovery final : tarvik::ServiceDiscovery {
    std::unique_ptr<Handle> advertise(const std::string&, const std::string&, std::uint16_t) override
    {
        return nullptr;
    }
    std::unique_ptr<Handle> browse(const std::string&, std::function<void(std::vector<Found>)>) override
    {
        return nullptr;
    }
};

// The IPv4 address a listening socket on `port` is bound to, as /proc/net/tcp writes it.
std::optional<std::string> listeningAddress(std::uint16_t port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, "%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.substr(local.find(':') + 1) == wanted)
            return local.substr(0, local.find(':'));
    }
    return std::nullopt;
}

TEST(LocalLink, WithoutDiscoveryTheHostListensOnTheLoopbackOnly)
{
    TarvikLinkHost::Options options;
    options.discovery = std::make_shared<NoDiscovery>();
    ASSERT_EQ(options.address, "0.0.0.0");
    LinkEvents hostEvents;
    TarvikLinkHost host(options);
    host.start("This Computer", code, hostEvents.onState(), hostEvents.onFrame());
    ASSERT_NE(host.port(), 0);
    EXPECT_EQ(listeningAddress(host.port()), "0100007F") << "127.0.0.1, not every address";
}

TEST(LocalLink, OnlyCompletedExchangesSpendGuessesSharedWithTheOtherPaths)
{
    LinkEvents hostEvents;
    TarvikLinkHost host(loopback());
    const auto guesses = std::make_shared<TarvikPairingGuesses>();
    host.start("This Computer", code, hostEvents.onState(), hostEvents.onFrame(), guesses);
    ASSERT_EQ(hostEvents.states(1).size(), 1u);
    // Connections that close before the exchange guessed nothing, however many there are.
    for (int attempt = 0; attempt < 4; ++attempt) {
        tarvik::UniqueFd closed = tarvik::connectTcp("127.0.0.1", host.port(), std::chrono::seconds(30));
        closed.reset();
        EXPECT_EQ(hostEvents.states(std::size_t(attempt) + 2).back(), LinkState::waiting("ABCD-EFGH"));
    }
    // Two guesses went by the relay; the local one is the third and last.
    EXPECT_TRUE(guesses->spend());
    EXPECT_TRUE(guesses->spend());
    LinkEvents phoneEvents;
    TarvikLinkClient phone;
    phone.connect(peerOf(host), {"ABCD", "EFGJ"}, "Phone", phoneEvents.onState(), phoneEvents.onFrame());
    EXPECT_TRUE(phoneEvents.waitForState(LinkState::failed("wrong code")));
    EXPECT_TRUE(hostEvents.waitForState(LinkState::failed("too many attempts")));
    EXPECT_EQ(host.port(), 0);
}

TEST(LocalLink, ASilentConnectionIsCutAtTheHandshakeTimeOutAndARestartCountsAfresh)
{
    LinkEvents hostEvents;
    TarvikLinkHost::Options options = loopback();
    options.handshakeTimeout = std::chrono::milliseconds(50);
    TarvikLinkHost host(options);
    host.start("This Computer", code, hostEvents.onState(), hostEvents.onFrame());
    ASSERT_EQ(hostEvents.states(1).size(), 1u);
    const tarvik::UniqueFd silent = tarvik::connectTcp("127.0.0.1", host.port(), std::chrono::seconds(30));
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
