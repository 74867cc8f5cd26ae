/*
 * Takes the phone's pairing sheet from the search through typing a code to a link over the relay,
 * and back to idle. The sheet and its model are one end; a TarvikLinkRelay started as host plays
 * the computer, and LinkEvents keeps what that end hears. Link changes reach the model through the
 * main queue, so the test calls settle() before it reads anything that depends on the other side.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LinkEvents.hpp"
#include "TarvikKit/Link/LinkRelay.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/Pairing/PairingSheet.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

using views::ColorScheme;
using views::ColorSchemeKey;
using views::EnvironmentValues;
using views::TestHost;
using views::text;
using views::View;
using LinkState = TarvikLinkState;

// The phone's sheet over a real pairing model, with this computer's side on the real relay.
class PairingSheetTest : public HostedClientFixture {
protected:
    // Runs the application's main queue, where the model hears from its links, until `done`, a
    // few seconds at most.
    static bool settle(TestHost& host, const std::function<bool()>& done)
    {
        // The condition is tested before each wait, so one that already holds costs no time.
        // Otherwise there are at most 100 rounds of 100 ms.
        for (int round = 0; round < 100 && !done(); ++round)
            MainQueue::shared().waitAndDrain(std::chrono::milliseconds(100));
        // The sheet needs a frame to show what the queue has just brought. The condition is then
        // read once more, which tells success from running out of rounds.
        host.frame();
        return done();
    }
};

TEST_F(PairingSheetTest, ACodeEnablesConnectAndWithNoComputerPickedThePhonePairsThroughTheRelay)
{
    // One model serves all the hosts below, so what is typed or connected later builds on the same
    // state.
    auto model = std::make_shared<TarvikPairingModel>("Ada's phone");
    int closed = 0;
    for (const auto colorScheme : {ColorScheme::light, ColorScheme::dark}) {
        TestHost finding(View(TarvikPairingSheet{model, [&] { ++closed; }}), {390, 760},
                         EnvironmentValues().with<ColorSchemeKey>(colorScheme));
        EXPECT_TRUE(finding.contains(text("Looking for computers on this network…")));
        EXPECT_FALSE(finding.find(text("Connect")).isEnabled());
        writeRender(finding, colorScheme == ColorScheme::dark ? "pairing-sheet-dark" : "pairing-sheet-light");
    }

    TestHost host(View(TarvikPairingSheet{model, [&] { ++closed; }}), {390, 760});
    // Six digits, eight letters ending in l, and nine letters, one more than the code accepted
    // below.
    for (const std::string typed : {"000 000", "abcd-efgl", "ABCDEFGHJ"}) {
        model->code = typed;
        host.frame();
        EXPECT_FALSE(host.find(text("Connect")).isEnabled()) << typed;
    }
    // Set by hand to show the message without a real failed attempt. Connect has to work from this
    // state as well, since nothing resets it before the press.
    model->state = LinkState::failed("wrong code");
    host.frame();
    EXPECT_TRUE(host.contains(text("wrong code")));

    // Declared before the relay so that it outlives it: the relay holds callbacks made from this
    // object.
    LinkEvents computerEvents;
    TarvikLinkRelay computer(TarvikSupabaseConfig::linkRelayURL());
    computer.start(TarvikLinkRole::host, {"ABCD", "EFGH"}, "Studio", computerEvents.onState(),
                   computerEvents.onFrame());
    // The computer has to have reported its first state before the phone tries to join it.
    ASSERT_EQ(computerEvents.states(1).size(), 1u);
    // Lower case with a space must match the groups ABCD and EFGH that the computer registered.
    model->code = "abcd efgh";
    host.frame();
    ASSERT_TRUE(host.find(text("Connect")).isEnabled());
    host.find(text("Connect")).tap();
    EXPECT_TRUE(model->viaRelay.peek());
    ASSERT_TRUE(settle(host, [&] { return model->state.peek() == LinkState::connected("Studio"); }));
    EXPECT_TRUE(host.contains(text("Studio")));
    EXPECT_TRUE(host.contains(text("Connected through the relay")));
    // Before any system arrives there is no count at all. The line appears only with the next
    // frame, even though the count it brings is 0.
    EXPECT_FALSE(host.contains(text("Received 0 parts of the project")));

    TarvikBrain atlas;
    atlas.name = "atlas";
    const std::string brain = tarvik::json::dump(tarvik::json::encode(atlas));
    computer.send({TarvikLinkFrame::System{Bytes(brain.begin(), brain.end())}});
    ASSERT_TRUE(settle(host, [&] { return model->componentCount.peek() == 0; }));
    EXPECT_TRUE(host.contains(text("Received 0 parts of the project")));
    EXPECT_NEAR(host.find(text("Studio")).frame().x, 16, 1) << "the section starts at the sheet's leading inset";
    writeRender(host, "pairing-sheet-connected");

    host.find(text("Test")).tap();
    EXPECT_EQ(computerEvents.frames(2).back(), (TarvikLinkFrame{TarvikLinkFrame::Run{"test"}}));
    // An empty array is valid JSON but not a brain, and it takes the count back to no value.
    computer.send({TarvikLinkFrame::System{Bytes{'[', ']'}}});
    ASSERT_TRUE(settle(host, [&] { return !model->componentCount.peek(); }));

    host.find(text("Disconnect")).tap();
    EXPECT_EQ(model->state.peek(), LinkState::idle());
    EXPECT_FALSE(model->viaRelay.peek());
    // The code outlives the link, so Connect can be pressed again without typing it anew.
    EXPECT_EQ(model->code.peek(), "abcd efgh");
    EXPECT_TRUE(host.contains(text("Connect")));
    EXPECT_EQ(closed, 0);
}

} // namespace
} // namespace tarvik::testing
