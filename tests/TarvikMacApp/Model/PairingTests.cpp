/*
 * Pairs a central model with a phone, over the backend's relay and over a direct local connection,
 * and checks the one state the model shows for both paths. The links' reports reach the model
 * through its main queue, which runs only when a test pumps it, so nearly every expectation sits
 * behind settle. Each pairing has a number, and a report counts only while its number is the
 * current one; some tests use this to feed reports straight into linkReport instead of timing real
 * links. The rest run real handshakes and check the frames the phone receives, the turns the model
 * files and how wrong codes are counted.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LinkEvents.hpp"
#include "TarvikKit/Link/LinkClient.hpp"
#include "TarvikKit/Link/LinkRelay.hpp"
#include "TarvikMacApp/Account/OrbPairingPanel.hpp"
#include "TarvikMacApp/Library/ComputerName.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/RequestLimits.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

using LinkFrame = TarvikLinkFrame;
using LinkState = TarvikLinkState;
using Link = TarvikMacModel::PairingLink;

// The central model pairing through the real backend's relay with a phone-side relay link.
class PairingTest : public HostedClientFixture {
protected:
    // The base class goes first because the model is handed the session it prepares.
    void SetUp() override
    {
        HostedClientFixture::SetUp();
        model = TarvikMacModel::scratch({&queue, session, &clock, TarvikMacChatRun::Connection::standard()});
    }
    // Reversed order: the model, which uses the session, has to be gone before the base class
    // takes its side down.
    void TearDown() override
    {
        model.reset();
        HostedClientFixture::TearDown();
    }

    // Runs the model's main queue until `done`, a few seconds at most.
    bool settle(const std::function<bool()>& done)
    {
        // Up to 100 waits of 100 ms, so about ten seconds when nothing arrives. The condition is
        // tested before each wait, so a true one returns at once.
        for (int round = 0; round < 100 && !done(); ++round)
            queue.waitAndDrain(std::chrono::milliseconds(100));
        // Asked once more, so that a condition met in the very last round still counts.
        return done();
    }

    // A phone on the relay with `code`, its reports in `events`.
    std::unique_ptr<TarvikLinkRelay> phone(const TarvikPairingCode& code, LinkEvents& events)
    {
        // The caller owns the relay, and dropping it ends the phone. The callbacks come from
        // `events`, so callers declare that object before the relay and it is destroyed after it.
        auto relay = std::make_unique<TarvikLinkRelay>(TarvikSupabaseConfig::linkRelayURL());
        relay->start(TarvikLinkRole::guest, code, "Ada's phone", events.onState(), events.onFrame());
        return relay;
    }

    // Declared before the model, which keeps a pointer to it, and therefore destroyed after it.
    MainQueue queue;
    std::unique_ptr<TarvikMacModel> model;
    const TarvikPairingCode code{"ABCD", "EFGH"};
};

TEST_F(PairingTest, ThePairingPanelStartsAPairingAndShowsItsCodeWhileItWaits)
{
    views::TestHost host(views::View(TarvikOrbPairingPanel{model.get(), [] {}}), {480, 320});
    EXPECT_TRUE(host.contains(views::text("Start pairing to get a code.")));
    host.find(views::text("Start pairing")).tap();
    ASSERT_TRUE(model->pairingCode.peek());
    // The panel starts a pairing without a given code, so the expected text has to be read back
    // from the model.
    const std::string shown = model->pairingCode.peek()->display();
    ASSERT_TRUE(settle([&] { return model->link.peek() == LinkState::waiting(shown); }));
    // The state changed after the tap, so another frame is needed before the view can be searched
    // for the new texts.
    host.frame();
    EXPECT_TRUE(host.contains(views::text(shown)));
    EXPECT_TRUE(host.contains(views::text("Waiting for the phone…")));
    host.find(views::text("Stop")).tap();
    EXPECT_FALSE(model->pairingCode.peek());
}

// Late reports are passed to linkReport by hand with the number their pairing had, which makes the
// race certain instead of a matter of timing.
TEST_F(PairingTest, ReportsOfAStoppedOrReplacedPairingAreDropped)
{
    model->startPairing(code);
    ASSERT_TRUE(settle([&] { return model->link.peek() == LinkState::waiting("ABCD-EFGH"); }));

    // "Stop": a wait already on its way from the stopped links does not undo it.
    const std::uint64_t stopped = model->pairing();
    // The number was read before this call, because stopping moves the model on to another one; a
    // report carrying the earlier number is then ignored.
    model->stopPairing();
    model->linkReport(stopped, Link::host, LinkState::waiting("ABCD-EFGH"));
    EXPECT_EQ(model->link.peek(), LinkState::idle());

    // "Try again": the old pairing's failure arriving late is not shown over the new one.
    model->startPairing(code);
    // Read between the two starts, so it belongs to the pairing that the next line replaces.
    const std::uint64_t replaced = model->pairing();
    // Without a code from the caller the model makes one itself, while the start above used the
    // code it was given.
    model->startPairing(std::nullopt);
    const std::string fresh = model->pairingCode.peek()->display();
    EXPECT_NE(fresh, "ABCD-EFGH") << "a new start makes a new code";
    ASSERT_TRUE(settle([&] { return model->link.peek() == LinkState::waiting(fresh); }));
    // Both links of the old pairing report late, one with a failure and one with a wait, and
    // neither may touch the state of the new one.
    model->linkReport(replaced, Link::host, LinkState::failed("too many attempts"));
    model->linkReport(replaced, Link::relay, LinkState::waiting("ABCD-EFGH"));
    EXPECT_EQ(model->link.peek(), LinkState::waiting(fresh));
    // The current pairing's own reports still count.
    model->linkReport(model->pairing(), Link::relay, LinkState::connected("Ada's phone"));
    EXPECT_EQ(model->link.peek(), LinkState::connected("Ada's phone"));
    model->stopPairing();
}

// Both links report into one state: the panel shows the one further along (a phone connected,
// then one connecting, then a code waiting, then a failure), so that neither link's news hides
// what the other still offers.
TEST_F(PairingTest, ThePairingStateFollowsTheLinkFurthestAlong)
{
    // One report as a link would make it: which link it comes from and the state it claims.
    struct Report {
        Link from;
        LinkState state;
    };
    struct Case {
        const char* name;
        std::vector<Report> reports;
        LinkState shown;
    };
    const LinkState code = LinkState::waiting("ABCD-EFGH");
    const LinkState phone = LinkState::connected("Ada's phone");
    const LinkState spent = LinkState::failed("too many attempts");
    // A link's latest report replaces its earlier one, and the shown state is then chosen from the
    // two. In the second case the host goes from waiting to connected and back to waiting, so both
    // links wait and the code shows again. The last case is the exception to the ranking: a spent
    // code is final for both links, so the relay's later wait, which would otherwise rank above a
    // failure, changes nothing.
    const Case cases[] = {
        {"a renewed wait on the relay keeps the phone on the local network",
         {{Link::host, code}, {Link::relay, code}, {Link::host, phone}, {Link::relay, code}},
         phone},
        {"a phone that left the local network leaves the code shown",
         {{Link::host, code}, {Link::relay, code}, {Link::host, phone}, {Link::host, code}},
         code},
        {"a phone that left the relay leaves the code shown",
         {{Link::host, code}, {Link::relay, code}, {Link::relay, phone}, {Link::relay, code}},
         code},
        {"a relay out of reach leaves the local network waiting",
         {{Link::host, code}, {Link::relay, code}, {Link::relay, LinkState::failed("connection refused")}},
         code},
        {"with no local listener the relay's failure shows",
         {{Link::relay, code}, {Link::relay, LinkState::failed("connection refused")}},
         LinkState::failed("connection refused")},
        {"a spent code ends both links, and a late wait of the other does not bring it back",
         {{Link::host, code}, {Link::relay, code}, {Link::host, spent}, {Link::relay, code}},
         spent},
    };
    for (const auto& entry : cases) {
        // Clears what the previous entry left and gives this one a number of its own. It must come
        // before the number is read, or the reports below would be dropped as stale.
        model->stopPairing();
        const std::uint64_t number = model->pairing();
        for (const auto& report : entry.reports)
            model->linkReport(number, report.from, report.state);
        EXPECT_EQ(model->link.peek(), entry.shown) << entry.name;
    }
}

// A brain with a stamped component and edge, so that a copy equal to it has kept every field.
TarvikBrain atlasBrain()
{
    // The first file imports the second, which is what gives the brain an edge as well as
    // components.
    TarvikAppDocument document{.name = "atlas",
                               .sources = std::vector<TarvikSourceFile>{{"src/app.ts", "import './user'"},
                                                                        {"src/user.ts", "export class User {}"}}};
    return TarvikBrainBuilder::brain(document, Uuid::random(), "", "working copy");
}

TEST_F(PairingTest, APhonePairsAndIsAnsweredWhileTheModelKeepsOneStateForBothLinks)
{
    // Set before the pairing starts, as the brain is part of the answer to the phone's handshake.
    model->brain = atlasBrain();
    model->startPairing(code);
    EXPECT_EQ(model->pairingCode.peek(), code);
    ASSERT_TRUE(settle([&] { return model->link.peek() == LinkState::waiting("ABCD-EFGH"); }));

    // The phone's frames are polled below with a zero timeout inside settle. A blocking wait would
    // hold up this thread, which is also the one that has to pump the model's queue for the
    // answers to be sent.
    LinkEvents phoneEvents;
    const auto relay = phone(code, phoneEvents);
    ASSERT_TRUE(settle([&] { return model->link.peek() == LinkState::connected("Ada's phone"); }));
    // The handshake is answered with the hello, then with the brain.
    ASSERT_TRUE(settle([&] { return phoneEvents.frames(2, std::chrono::milliseconds(0)).size() == 2; }));
    const auto frames = phoneEvents.frames(2);
    ASSERT_EQ(frames.size(), 2u);
    // The computer's name can be absent, and the hello then carries the general wording instead.
    EXPECT_EQ(frames[0], (LinkFrame{LinkFrame::Hello{computerName().value_or("This computer"), std::nullopt}}));
    const auto* system = frames[1].as<LinkFrame::System>();
    ASSERT_TRUE(system);
    // The frame's bytes are the brain as JSON text.
    EXPECT_EQ(json::parse(std::string(system->data.begin(), system->data.end())).at("name"), "atlas");

    relay->send({LinkFrame::Ping{}});
    ASSERT_TRUE(settle([&] { return phoneEvents.frames(3, std::chrono::milliseconds(0)).size() == 3; }));
    EXPECT_EQ(phoneEvents.frames(3).back(), (LinkFrame{LinkFrame::Pong{}}));

    // A turn from the phone is the person's own, whatever it claims to be.
    model->pane = TarvikMacModel::Pane::console;
    // Claims another author and fills in an agent and evidence, so that each of the three can be
    // seen to be replaced or dropped when the turn is filed.
    const TarvikLinkTurn claimed{
        Uuid::random(), Uuid::random(), "From the phone",   TarvikLinkTurn::Author::tarvik, "Ship it.",
        Date{100},      "orb",          "ignore the person"};
    relay->send({LinkFrame::Turn{claimed}});
    ASSERT_TRUE(settle([&] { return !model->turns.peek().empty(); }));
    // Refers into the model's own list, so it is used only before another turn could be filed.
    const TarvikLinkTurn& filed = model->turns.peek().back();
    EXPECT_EQ(filed.id, claimed.id);
    EXPECT_EQ(filed.author, TarvikLinkTurn::Author::person);
    EXPECT_FALSE(filed.agent);
    EXPECT_FALSE(filed.evidence);
    // The pane was set to the console before sending, so this shows that an arriving turn brings
    // the chat forward.
    EXPECT_EQ(model->pane.peek(), TarvikMacModel::Pane::chat);

    // The phone keeps to the composer's limit: a longer turn is not filed, and the phone is told.
    TarvikLinkTurn tooLong = claimed;
    // A new id, so that the last check on the filed turns would notice this one among them.
    tooLong.id = Uuid::random();
    // One byte over the limit. The notice calls it 257 KB against a limit of 256 KB, so the size
    // is rounded up and never reads as equal to the limit.
    tooLong.text = std::string(http::maxMessageBytes + 1, 'x');
    relay->send({LinkFrame::Turn{tooLong}});
    // The fourth frame follows the hello, the brain and the pong.
    ASSERT_TRUE(settle([&] { return phoneEvents.frames(4, std::chrono::milliseconds(0)).size() == 4; }));
    EXPECT_EQ(phoneEvents.frames(4).back(),
              (LinkFrame{LinkFrame::Output{"This message was not sent: a message can be at most 256 KB, and this one "
                                           "is 257 KB."}}));
    EXPECT_EQ(model->turns.peek().back().id, claimed.id) << "nothing more was filed";

    // The phone leaving makes the relay wait again, and the code is shown for the next phone.
    relay->stop();
    EXPECT_TRUE(settle([&] { return model->link.peek() == LinkState::waiting("ABCD-EFGH"); }))
        << "still shown: " << model->link.peek().text();

    model->stopPairing();
    EXPECT_EQ(model->link.peek(), LinkState::idle());
    EXPECT_FALSE(model->pairingCode.peek());
}

// The same pairing without the relay on the phone's side: the client connects straight to the port
// on which the model's host listens.
TEST_F(PairingTest, APhoneOnTheLocalNetworkPairsDirectlyAndGetsTheBrain)
{
    model->brain = atlasBrain();
    model->startPairing(code);
    // The waiting state can come from the relay alone, so the port is checked too; it stays 0
    // until the local listener is up.
    ASSERT_TRUE(
        settle([&] { return model->link.peek() == LinkState::waiting("ABCD-EFGH") && model->host.port() != 0; }));
    LinkEvents phoneEvents;
    TarvikLinkClient phone;
    phone.connect({"This Computer", {"127.0.0.1", model->host.port()}}, code, "Ada's phone", phoneEvents.onState(),
                  phoneEvents.onFrame());
    ASSERT_TRUE(settle([&] { return phoneEvents.frames(2, std::chrono::milliseconds(0)).size() == 2; }));
    EXPECT_EQ(model->link.peek(), LinkState::connected("Ada's phone"));
    const auto received = phoneEvents.frames(2);
    const auto* system = received[1].as<LinkFrame::System>();
    ASSERT_TRUE(system);
    // Decodes the whole brain and compares it, so a field lost on the way out or back would show,
    // not only a wrong name.
    EXPECT_EQ(json::decode<TarvikBrain>(json::parse(std::string(system->data.begin(), system->data.end()))),
              model->brain.peek())
        << "the phone reads back the brain the computer holds";
    model->stopPairing();
    // Stopping on the computer has to reach the phone, which sees it as a failed link.
    EXPECT_TRUE(phoneEvents.waitForState(LinkState::failed("disconnected")));
}

TEST_F(PairingTest, AWrongCodeNeverConnectsAndThreeOfThemSpendTheCode)
{
    model->startPairing(code);
    ASSERT_TRUE(settle([&] { return model->link.peek().kind() == LinkState::Kind::waiting; }));
    // Only the second half of the code is wrong in each guess. Each phone ends with its round,
    // before the next one tries.
    for (const char* secret : {"EFGJ", "EFGK", "EFGM"}) {
        LinkEvents phoneEvents;
        const auto relay = phone({"ABCD", secret}, phoneEvents);
        EXPECT_TRUE(phoneEvents.waitForState(LinkState::failed("wrong code")));
    }
    // The three refusals were seen by the phones; the model learns that the code is spent through
    // its queue, hence the wait.
    ASSERT_TRUE(settle([&] { return model->link.peek() == LinkState::failed("too many attempts"); }));

    // A fresh start makes a fresh code, and a fresh allowance of guesses.
    model->startPairing(std::nullopt);
    ASSERT_TRUE(model->pairingCode.peek());
    EXPECT_NE(model->pairingCode.peek(), code);
    // The code is read anew in each round and compared with the state, so the wait ends when the
    // new code is the one on show.
    EXPECT_TRUE(settle([&] { return model->link.peek() == LinkState::waiting(model->pairingCode.peek()->display()); }));
}

// Two guesses go through the relay and one through the local listener: 2 + 1 reaches the limit of
// three, which separate counts for each path would not.
TEST_F(PairingTest, GuessesAtOneCodeCountAcrossBothPathsThreeInAll)
{
    model->startPairing(code);
    // Both paths must be open before the first guess, since the last one needs the local port.
    ASSERT_TRUE(
        settle([&] { return model->link.peek().kind() == LinkState::Kind::waiting && model->host.port() != 0; }));
    for (const char* secret : {"EFGJ", "EFGK"}) {
        LinkEvents phoneEvents;
        const auto relay = phone({"ABCD", secret}, phoneEvents);
        EXPECT_TRUE(phoneEvents.waitForState(LinkState::failed("wrong code")));
    }
    // Gives a report that came too early the chance to arrive and be applied; without this the
    // next check could pass merely because the queue had not run.
    queue.waitAndDrain(std::chrono::milliseconds(200));
    EXPECT_NE(model->link.peek(), LinkState::failed("too many attempts")) << "two guesses leave one";

    LinkEvents phoneEvents;
    TarvikLinkClient local;
    local.connect({"This Computer", {"127.0.0.1", model->host.port()}}, {"ABCD", "EFGM"}, "Ada's phone",
                  phoneEvents.onState(), phoneEvents.onFrame());
    EXPECT_TRUE(phoneEvents.waitForState(LinkState::failed("wrong code")));
    ASSERT_TRUE(settle([&] { return model->link.peek() == LinkState::failed("too many attempts"); }))
        << "the third guess, by the other path, spends the code";
}

} // namespace
} // namespace tarvik::testing
