#include "BackendSupport/BackendFixture.hpp"
#include "RawConnection.hpp"
#include "Support/LinkEvents.hpp"
#include "TarvikKit/Link/LinkExchange.hpp"
#include "TarvikKit/Link/LinkRelay.hpp"
#include "TarvikPlatform/PskTls.hpp"
#include "TarvikPlatform/WebSocketClient.hpp"

#include <atomic>

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

using LinkFrame = TarvikLinkFrame;
using LinkState = TarvikLinkState;

const TarvikPairingCode code{"ABCD", "EFGH"};

class LinkRelayTest : public BackendFixture {
protected:
    void SetUp() override { start(); }
    std::string endpoint() const { return "ws://127.0.0.1:" + std::to_string(server->port()) + "/functions/v1/link"; }

    // Joins `room` on the guest side once the previous joiner has had its time at the relay, waits
    // to hear the host's share, then sends `opening` if there is one and leaves. False when no share
    // came.
    bool joinAndHearTheShare(const TarvikPairingCode& room, const std::string& opening = {})
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool shareHeard = false;
        WebSocketClient::Handlers handlers;
        handlers.message = [&](std::string payload, bool binary) {
            std::lock_guard lock(mutex);
            shareHeard = shareHeard || (binary && !payload.empty() && payload[0] == 1);
            changed.notify_all();
        };
        clock.advance(static_cast<double>(backend::LinkLimits{}.exchangeTime.count()) + 1);
        WebSocketClient joinerSocket(*TarvikLinkRelay::address(endpoint(), room, TarvikLinkRole::guest), handlers, {},
                                     1 << 20);
        {
            std::unique_lock lock(mutex);
            if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return shareHeard; }))
                return false;
        }
        if (!opening.empty())
            joinerSocket.send(opening, true);
        return true;
    }
};

TEST_F(LinkRelayTest, HostAndGuestPairThroughTheRoomAndExchangeSealedFrames)
{
    LinkEvents hostEvents;
    LinkEvents guestEvents;
    TarvikLinkRelay host(endpoint());
    TarvikLinkRelay guest(endpoint());
    host.start(TarvikLinkRole::host, code, "This Computer", hostEvents.onState(), hostEvents.onFrame());
    ASSERT_EQ(hostEvents.states(1), std::vector<LinkState>{LinkState::waiting("ABCD-EFGH")});
    guest.start(TarvikLinkRole::guest, TarvikPairingCode{"ABCD", "EFGH"}, "Phone", guestEvents.onState(),
                guestEvents.onFrame());

    EXPECT_EQ(hostEvents.states(2),
              (std::vector<LinkState>{LinkState::waiting("ABCD-EFGH"), LinkState::connected("Phone")}));
    EXPECT_EQ(guestEvents.states(2),
              (std::vector<LinkState>{LinkState::connecting(), LinkState::connected("This Computer")}));
    EXPECT_EQ(hostEvents.frames(1), (std::vector<LinkFrame>{{LinkFrame::Handshake{"Phone"}}}));
    EXPECT_EQ(guestEvents.frames(1), (std::vector<LinkFrame>{{LinkFrame::Hello{"This Computer", std::nullopt}}}));

    guest.send({LinkFrame::Run{"test"}});
    host.send({LinkFrame::System{{'{', '}'}}});
    EXPECT_EQ(hostEvents.frames(2).back(), (LinkFrame{LinkFrame::Run{"test"}}));
    EXPECT_EQ(guestEvents.frames(2).back(), (LinkFrame{LinkFrame::System{{'{', '}'}}}));

    // The phone leaving brings the host back to waiting with its code.
    guest.stop();
    EXPECT_TRUE(hostEvents.waitForState(LinkState::waiting("ABCD-EFGH")));
    EXPECT_EQ(hostEvents.states(3).size(), 3u);
    EXPECT_EQ(guestEvents.statesSoFar().size(), 2u) << "stopping reports nothing";
}

TEST_F(LinkRelayTest, AWrongCodeFailsClosedAndTheHostGivesTheCodeUpAfterThreeGuesses)
{
    LinkEvents hostEvents;
    TarvikLinkRelay host(endpoint());
    host.start(TarvikLinkRole::host, code, "This Computer", hostEvents.onState(), hostEvents.onFrame());
    ASSERT_EQ(hostEvents.states(1).size(), 1u);
    for (int guess = 0; guess < 3; ++guess) {
        LinkEvents guestEvents;
        TarvikLinkRelay guest(endpoint());
        guest.start(TarvikLinkRole::guest, {"ABCD", "EFG" + std::string(1, "JKM"[guess])}, "Phone",
                    guestEvents.onState(), guestEvents.onFrame());
        EXPECT_TRUE(guestEvents.waitForState(LinkState::failed("wrong code")));
        EXPECT_TRUE(guestEvents.frames(0).empty());
    }
    EXPECT_TRUE(hostEvents.waitForState(LinkState::failed("too many attempts")));
    EXPECT_TRUE(hostEvents.frames(0).empty());
    EXPECT_EQ(hostEvents.statesSoFar(),
              (std::vector<LinkState>{LinkState::waiting("ABCD-EFGH"), LinkState::failed("too many attempts")}));
}

TEST_F(LinkRelayTest, AnExchangeThatNeverFinishesTimesOutOnTheLinksClock)
{
    ManualMonotonicClock clock;
    // Holds the host side of the room, sends its share and never confirms the guest's.
    std::mutex mutex;
    std::condition_variable changed;
    bool guestHere = false;
    bool shareArrived = false;
    WebSocketClient::Handlers silent;
    silent.message = [&](std::string payload, bool binary) {
        std::lock_guard lock(mutex);
        guestHere = guestHere || payload == R"({"peer":"joined"})";
        shareArrived = shareArrived || binary;
        changed.notify_all();
    };
    WebSocketClient silentHost(*TarvikLinkRelay::address(endpoint(), code, TarvikLinkRole::host), silent, {}, 1024);
    LinkEvents guestEvents;
    TarvikLinkRelay::Options options;
    options.clock = &clock;
    TarvikLinkRelay guest(endpoint(), options);
    guest.start(TarvikLinkRole::guest, code, "Phone", guestEvents.onState(), guestEvents.onFrame());
    ASSERT_EQ(guestEvents.states(1), std::vector<LinkState>{LinkState::connecting()});
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return guestHere; }));
    }
    const auto share = TarvikLinkExchange(TarvikLinkRole::host, code).share();
    std::string message(1, '\1');
    message.append(share.begin(), share.end());
    silentHost.send(std::move(message), true);
    {
        // The guest has begun its exchange once its share reaches the other side.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return shareArrived; }));
    }
    // However long the test machine takes, the link's own clock has not moved.
    clock.advance(std::chrono::seconds(9));
    EXPECT_EQ(guestEvents.statesSoFar(), std::vector<LinkState>{LinkState::connecting()});
    clock.advance(std::chrono::seconds(2));
    EXPECT_TRUE(guestEvents.waitForState(LinkState::failed("timed out")));
}

TEST_F(LinkRelayTest, EveryShareTheHostAnswersCountsAsAGuessHoweverTheGuesserMovesOn)
{
    // A guesser with a wrong code never sends a confirmation, which would count against it: after
    // each answer it tries to start afresh with a new share, sent after one more share in the same
    // exchange, or after a "joined" or "left" of its own, which the relay passes on as text.
    const std::optional<std::string> tactics[] = {std::nullopt, R"({"peer":"joined"})", R"({"peer":"left"})"};
    for (const auto& tactic : tactics) {
        SCOPED_TRACE(tactic.value_or("a second share"));
        LinkEvents hostEvents;
        TarvikLinkRelay host(endpoint());
        host.start(TarvikLinkRole::host, code, "This Computer", hostEvents.onState(), hostEvents.onFrame());
        ASSERT_EQ(hostEvents.states(1).size(), 1u);

        std::mutex mutex;
        std::condition_variable changed;
        bool hostHere = false;
        bool hostGone = false;
        int answers = 0;
        WebSocketClient::Handlers handlers;
        handlers.message = [&](std::string payload, bool binary) {
            std::lock_guard lock(mutex);
            if (binary && !payload.empty() && payload[0] == 2)
                ++answers;
            // A guest hears nothing of the relay about its host: the host's share is its first word.
            hostHere = hostHere || (binary && !payload.empty() && payload[0] == 1);
            hostGone = hostGone || payload == R"({"peer":"left"})";
            changed.notify_all();
        };
        WebSocketClient guesser(*TarvikLinkRelay::address(endpoint(), code, TarvikLinkRole::guest), handlers, {},
                                1 << 20);
        const auto sendShare = [&] {
            const auto share = TarvikLinkExchange(TarvikLinkRole::guest, {"ABCD", "EFGJ"}).share();
            std::string message(1, '\1');
            message.append(share.begin(), share.end());
            guesser.send(std::move(message), true);
        };
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return hostHere; }));
        }
        sendShare();
        for (int round = 1; round <= 6; ++round) {
            {
                std::unique_lock lock(mutex);
                ASSERT_TRUE(
                    changed.wait_for(lock, std::chrono::seconds(10), [&] { return answers >= round || hostGone; }));
                if (hostGone)
                    break;
            }
            if (tactic)
                guesser.send(*tactic, false);
            else
                sendShare();
            sendShare();
        }
        EXPECT_TRUE(hostEvents.waitForState(LinkState::failed("too many attempts")));
        std::lock_guard lock(mutex);
        EXPECT_EQ(answers, 3);
    }
}

TEST_F(LinkRelayTest, JoinersThatStaySilentUntilTheHostsExchangeTimesOutSpendNoGuess)
{
    // Every exchange of this host times out as soon as its share has left, before anything the
    // joiner does reaches it. One joiner more than the guesses a host has: had a timed-out exchange
    // cost one, the host would have ended its pairing before the last joiner heard a share.
    TarvikLinkRelay::Options options;
    options.exchangeTimeout = std::chrono::milliseconds(0);
    LinkEvents hostEvents;
    TarvikLinkRelay host(endpoint(), options);
    host.start(TarvikLinkRole::host, code, "This Computer", hostEvents.onState(), hostEvents.onFrame());
    ASSERT_EQ(hostEvents.states(1).size(), 1u);

    for (int joiner = 0; joiner <= options.failedExchangeLimit; ++joiner)
        ASSERT_TRUE(joinAndHearTheShare(code)) << joiner;
    EXPECT_EQ(hostEvents.statesSoFar(), std::vector<LinkState>{LinkState::waiting(code.display())});
}

TEST_F(LinkRelayTest, JoinersThatTestNoCodeSpendNoGuessAndTheRightCodeStillPairs)
{
    // Each joiner takes the guest side, hears the host's share and then opens with a message that
    // is no share; the relay then gives its place to the next one. None of them tested a code, so
    // none may cost the person a guess.
    struct Tactic {
        const char* name;
        std::string opening;
    };
    const Tactic tactics[] = {
        {"malformed share", std::string("\1short", 6)},
        {"confirmation before any share",
         std::string(1, '\2') + std::string(TarvikLinkExchange::confirmationLength, 'c')},
    };
    for (std::size_t index = 0; index < std::size(tactics); ++index) {
        const Tactic& tactic = tactics[index];
        SCOPED_TRACE(tactic.name);
        // A minute on, so that every tactic has the joins of a fresh minute.
        clock.advance(61);
        const TarvikPairingCode roomCode{std::string(4, TarvikPairingCode::alphabet[index]), "EFGH"};
        // The host's exchanges never time out here: each joiner ends its own.
        ManualMonotonicClock hostClock;
        TarvikLinkRelay::Options options;
        options.clock = &hostClock;
        LinkEvents hostEvents;
        TarvikLinkRelay host(endpoint(), options);
        host.start(TarvikLinkRole::host, roomCode, "This Computer", hostEvents.onState(), hostEvents.onFrame());
        ASSERT_EQ(hostEvents.states(1).size(), 1u);

        for (int joiner = 0; joiner < 3; ++joiner)
            ASSERT_TRUE(joinAndHearTheShare(roomCode, tactic.opening)) << joiner;

        clock.advance(static_cast<double>(backend::LinkLimits{}.exchangeTime.count()) + 1);
        LinkEvents guestEvents;
        TarvikLinkRelay guest(endpoint());
        guest.start(TarvikLinkRole::guest, roomCode, "Phone", guestEvents.onState(), guestEvents.onFrame());
        EXPECT_TRUE(guestEvents.waitForState(LinkState::connected("This Computer")));
        EXPECT_TRUE(hostEvents.waitForState(LinkState::connected("Phone")));
        EXPECT_EQ(hostEvents.statesSoFar(),
                  (std::vector<LinkState>{LinkState::waiting(roomCode.display()), LinkState::connected("Phone")}));
    }
}

TEST(LinkRelayReconnect, ALostRelayIsTriedAgainABoundedNumberOfTimesThenReportedOnce)
{
    // A relay that takes each connection and drops it at once, on a port the test keeps.
    std::atomic<int> connections = 0;
    TcpListener relay("127.0.0.1", 0, [&](UniqueFd socket) {
        ++connections;
        socket.reset();
    });
    ManualMonotonicClock clock;
    LinkEvents hostEvents;
    TarvikLinkRelay::Options options;
    options.clock = &clock;
    options.reconnectAttempts = 2;
    TarvikLinkRelay host("ws://127.0.0.1:" + std::to_string(relay.port()) + "/functions/v1/link", options);
    host.start(TarvikLinkRole::host, code, "This Computer", hostEvents.onState(), hostEvents.onFrame());
    // Each lost socket waits on the link's clock before it is opened again; the clock is moved
    // on until the link gives up.
    for (int step = 0; step < 100 && hostEvents.states(2, std::chrono::milliseconds(100)).size() < 2; ++step)
        clock.advance(std::chrono::seconds(10));
    const auto states = hostEvents.statesSoFar();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states.front(), LinkState::waiting("ABCD-EFGH"));
    EXPECT_EQ(states.back().kind(), LinkState::Kind::failed);
    EXPECT_EQ(connections, 3) << "the first socket and two more";
}

TEST_F(LinkRelayTest, TheRoomsTakeTwoSidesOfAValidRoomAndPassMessagesUnchanged)
{
    struct Received {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::pair<std::string, bool>> messages;
        std::optional<std::string> closed;
    };
    const auto handlers = [](Received& into) {
        WebSocketClient::Handlers handlers;
        handlers.message = [&into](std::string payload, bool binary) {
            std::lock_guard lock(into.mutex);
            into.messages.emplace_back(std::move(payload), binary);
            into.changed.notify_all();
        };
        handlers.closed = [&into](std::string reason) {
            std::lock_guard lock(into.mutex);
            into.closed = std::move(reason);
            into.changed.notify_all();
        };
        return handlers;
    };
    const auto waitFor = [](Received& on, auto done) {
        std::unique_lock lock(on.mutex);
        return on.changed.wait_for(lock, std::chrono::seconds(10), [&] { return done(on); });
    };
    const std::string hostAddress = *TarvikLinkRelay::address(endpoint(), code, TarvikLinkRole::host);
    Received host;
    Received guest;
    Received intruder;
    Received badRoom;
    WebSocketClient hostSocket(hostAddress, handlers(host), {}, 1 << 20);
    WebSocketClient guestSocket(*TarvikLinkRelay::address(endpoint(), code, TarvikLinkRole::guest), handlers(guest), {},
                                1 << 20);
    ASSERT_TRUE(waitFor(host, [](Received& r) { return !r.messages.empty(); }));
    EXPECT_EQ(host.messages.front(), (std::pair<std::string, bool>{R"({"peer":"joined"})", false}));

    const std::string binary("\0\1\2sealed", 9);
    guestSocket.send(binary, true);
    guestSocket.send("QUJD", false);
    ASSERT_TRUE(waitFor(host, [](Received& r) { return r.messages.size() >= 3; }));
    EXPECT_EQ(host.messages[1], (std::pair<std::string, bool>{binary, true}));
    EXPECT_EQ(host.messages[2], (std::pair<std::string, bool>{"QUJD", false}));

    WebSocketClient intruderSocket(hostAddress, handlers(intruder), {}, 1 << 20);
    WebSocketClient badRoomSocket(endpoint() + "?room=ABC0&side=host", handlers(badRoom), {}, 1 << 20);
    EXPECT_TRUE(waitFor(intruder, [](Received& r) { return r.closed.has_value(); }));
    EXPECT_TRUE(waitFor(badRoom, [](Received& r) { return r.closed.has_value(); }));

    guestSocket.close();
    ASSERT_TRUE(waitFor(host, [](Received& r) { return r.messages.size() >= 4; }));
    EXPECT_EQ(host.messages[3].first, R"({"peer":"left"})");
}

TEST_F(LinkRelayTest, TwoSidesOpeningAtOnceAreToldOfEachOtherOnce)
{
    // Told twice, both sides would start their exchange twice and never agree.
    struct Heard {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> messages;
    };
    const auto listening = [](Heard& into) {
        WebSocketClient::Handlers handlers;
        handlers.message = [&into](std::string payload, bool) {
            std::lock_guard lock(into.mutex);
            into.messages.push_back(std::move(payload));
            into.changed.notify_all();
        };
        return handlers;
    };
    server.reset();
    start([](backend::BackendOptions& options) { options.link.joinsPerMinute = 60; });
    for (std::size_t round = 0; round < 30; ++round) {
        const char letter = TarvikPairingCode::alphabet[round];
        const TarvikPairingCode roomCode{std::string(4, letter), "EFGH"};
        Heard host;
        Heard guest;
        WebSocketClient hostSocket(*TarvikLinkRelay::address(endpoint(), roomCode, TarvikLinkRole::host),
                                   listening(host), {}, 1 << 20);
        WebSocketClient guestSocket(*TarvikLinkRelay::address(endpoint(), roomCode, TarvikLinkRole::guest),
                                    listening(guest), {}, 1 << 20);
        // A message after the notice: once it arrives, every notice sent before it has too.
        {
            std::unique_lock lock(host.mutex);
            ASSERT_TRUE(host.changed.wait_for(lock, std::chrono::seconds(10), [&] { return !host.messages.empty(); }));
        }
        hostSocket.send("hello", false);
        {
            std::unique_lock lock(guest.mutex);
            ASSERT_TRUE(
                guest.changed.wait_for(lock, std::chrono::seconds(10), [&] { return !guest.messages.empty(); }));
            EXPECT_EQ(guest.messages.front(), "hello") << "a guest is told nothing of its host before it speaks";
        }
        guestSocket.send("end", false);
        std::unique_lock lock(host.mutex);
        ASSERT_TRUE(host.changed.wait_for(lock, std::chrono::seconds(10),
                                          [&] { return !host.messages.empty() && host.messages.back() == "end"; }));
        EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(), R"({"peer":"joined"})"), 1) << round;
    }
}

// The status line and body of the relay's answer to a WebSocket upgrade from `connection`.
std::string upgradeAnswer(RawConnection& connection, const std::string& room, const char* side)
{
    connection.send("GET /functions/v1/link?room=" + room + "&side=" + side +
                    " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    const std::string head = connection.readHead();
    return head.starts_with("HTTP/1.1 101") ? head : head + connection.readSome(std::chrono::seconds(10));
}

TEST_F(LinkRelayTest, OneAddressHoldsAFewSidesAndJoinsAFewTimesAMinuteWhileOthersStillPair)
{
    const backend::LinkLimits limits;
    std::vector<std::unique_ptr<RawConnection>> held;
    std::size_t joins = 0;
    const auto join = [&](const char* from) {
        held.push_back(std::make_unique<RawConnection>(server->port(), from));
        const std::string_view alphabet = TarvikPairingCode::alphabet;
        ++joins;
        return upgradeAnswer(*held.back(),
                             std::string(3, alphabet[joins % alphabet.size()]) + alphabet[joins / alphabet.size()],
                             "host");
    };
    for (std::size_t side = 0; side < limits.sidesPerClient; ++side)
        EXPECT_TRUE(join("127.0.0.1").starts_with("HTTP/1.1 101")) << side;
    std::string refused = join("127.0.0.1");
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 429")) << refused;
    EXPECT_NE(refused.find("as many as it may. Leave one before joining another."), std::string::npos) << refused;
    while (joins < limits.joinsPerMinute)
        join("127.0.0.1");
    refused = join("127.0.0.1");
    EXPECT_NE(refused.find("times in the last minute, as often as it may."), std::string::npos) << refused;

    // Another address is not held back by the first.
    EXPECT_TRUE(join("127.0.0.2").starts_with("HTTP/1.1 101"));
    // A minute on, the first may join again, up to the sides it holds.
    clock.advance(61);
    refused = join("127.0.0.1");
    EXPECT_NE(refused.find("Leave one before joining another."), std::string::npos) << refused;
}

TEST_F(LinkRelayTest, PartMessagesOfManySidesStayWithinTheBudgetAndAllIsGivenBackWhenTheyLeave)
{
    // One address stands in for many clients.
    server.reset();
    start([](backend::BackendOptions& options) {
        options.link.sidesPerClient = 64;
        options.link.joinsPerMinute = 64;
    });
    const backend::LinkLimits limits;
    constexpr std::size_t attackers = 16;
    // Half of a message of the largest size: the relay holds what it read of each until it ends.
    constexpr std::size_t sentBytes = 6 << 20;
    std::vector<std::unique_ptr<RawConnection>> sides;
    for (std::size_t index = 0; index < attackers; ++index) {
        sides.push_back(std::make_unique<RawConnection>(server->port()));
        const std::string room = {TarvikPairingCode::alphabet[index], 'A', 'A', 'A'};
        ASSERT_TRUE(upgradeAnswer(*sides.back(), room, "host").starts_with("HTTP/1.1 101"));
    }
    // A final binary frame of the largest size, masked with a key of zeros so its bytes go as they are.
    std::string head = {'\x82', '\xff'};
    for (int shift = 56; shift >= 0; shift -= 8)
        head += static_cast<char>((limits.messageBytes >> shift) & 0xff);
    head += std::string(4, '\0');
    const std::string part = head + std::string(sentBytes, 'x');
    for (const auto& side : sides) {
        side->send(part);
        EXPECT_LE(server->linkHeldBytes(), limits.heldBytes);
    }
    EXPECT_LE(server->linkHeldBytes(), limits.heldBytes);

    // A side the budget had no room for was closed with a reason; the others held their part
    // until they left.
    std::size_t closed = 0;
    for (const auto& side : sides) {
        side->endSending();
        const std::string answer = side->readToEnd();
        if (answer.empty())
            continue;
        ++closed;
        ASSERT_GE(answer.size(), 4u);
        EXPECT_EQ(answer[0], '\x88') << "a close frame";
        EXPECT_EQ((static_cast<unsigned char>(answer[2]) << 8) | static_cast<unsigned char>(answer[3]), 1008);
        EXPECT_EQ(answer.substr(4), "The relay holds too much; send again shortly.");
    }
    EXPECT_GE(closed, 1u) << "16 sides of 8 MiB each cannot all fit in 64 MiB";

    // Each side gives back what it held as it goes, on the relay's time.
    EXPECT_EQ(server->linkHeldBytesOnceAtMost(0, std::chrono::seconds(30)), 0u);
}

TEST_F(LinkRelayTest, AGuestWhoseExchangeFailedGivesWayAndOneThatPairedDoesNot)
{
    struct Heard {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> messages;
        bool closed = false;
        WebSocketClient::Handlers handlers()
        {
            WebSocketClient::Handlers handlers;
            handlers.message = [this](std::string payload, bool) {
                std::lock_guard lock(mutex);
                messages.push_back(std::move(payload));
                changed.notify_all();
            };
            handlers.closed = [this](std::string) {
                std::lock_guard lock(mutex);
                closed = true;
                changed.notify_all();
            };
            return handlers;
        }
        bool waitFor(const std::function<bool()>& done)
        {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(10), done);
        }
    };
    for (const bool paired : {false, true}) {
        SCOPED_TRACE(paired ? "paired" : "failed");
        const TarvikPairingCode roomCode{paired ? "PPPP" : "FFFF", "EFGH"};
        Heard host;
        Heard squatter;
        WebSocketClient hostSocket(*TarvikLinkRelay::address(endpoint(), roomCode, TarvikLinkRole::host),
                                   host.handlers(), {}, 1 << 20);
        WebSocketClient squatterSocket(*TarvikLinkRelay::address(endpoint(), roomCode, TarvikLinkRole::guest),
                                       squatter.handlers(), {}, 1 << 20);
        ASSERT_TRUE(host.waitFor([&] { return !host.messages.empty(); }));
        // The host's share, and for a guest that paired, a sealed frame after it.
        hostSocket.send(std::string("\1share", 6), true);
        if (paired)
            hostSocket.send(std::string("\0sealed", 7), true);
        ASSERT_TRUE(squatter.waitFor([&] { return squatter.messages.size() == (paired ? 2u : 1u); }));

        RawConnection early(server->port(), "127.0.0.2");
        EXPECT_TRUE(upgradeAnswer(early, roomCode.room, "guest").starts_with("HTTP/1.1 409"));
        clock.advance(static_cast<double>(backend::LinkLimits{}.exchangeTime.count()) + 1);
        RawConnection next(server->port(), "127.0.0.2");
        const std::string answer = upgradeAnswer(next, roomCode.room, "guest");
        if (paired) {
            EXPECT_TRUE(answer.starts_with("HTTP/1.1 409")) << answer;
            continue;
        }
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 101")) << answer;
        EXPECT_TRUE(squatter.waitFor([&] { return squatter.closed; }));
        ASSERT_TRUE(host.waitFor([&] { return host.messages.size() >= 3; }));
        EXPECT_EQ(host.messages[1], R"({"peer":"left"})");
        EXPECT_EQ(host.messages[2], R"({"peer":"joined"})");
    }
}

TEST(LinkRelayAddress, KeepsOnlyTheRoomAndTheSideInTheQuery)
{
    EXPECT_EQ(TarvikLinkRelay::address("ws://127.0.0.1:9/functions/v1/link?stale=1", code, TarvikLinkRole::guest),
              "ws://127.0.0.1:9/functions/v1/link?room=ABCD&side=guest");
    EXPECT_FALSE(TarvikLinkRelay::address("not an address", code, TarvikLinkRole::host));
}

} // namespace
} // namespace tarvik::testing
