#include "OrbWindowTesting.hpp"

#include "TarvikBackend/BackendOptions.hpp"

#include <chrono>
#include <filesystem>
#include <functional>

namespace tarvik::testing {

using views::label;
using views::text;

// The whole road of one message on one machine: the window signs a person in with the e-mail code
// the local backend sends, and the reply the backend replays from its recordings is drawn in the
// transcript.
class OrbWindowEndToEndTest : public OrbWindowTest {
protected:
    OrbWindowEndToEndTest() { configureBackend = shippedRecordings(std::chrono::milliseconds(1)); }

    // Runs the window's main-thread work and draws frames until `done` holds, for at most half a minute.
    bool settle(views::TestHost& host, const std::function<bool()>& done)
    {
        for (int round = 0; round < 300 && !done(); ++round) {
            queue.waitAndDrain(std::chrono::milliseconds(100));
            host.frame();
        }
        return done();
    }

    // Signs in through the window with the e-mail code the backend sends.
    void signInThroughTheWindow(views::TestHost& host)
    {
        ASSERT_TRUE(host.contains(text("Continue with Google")));
        host.find(views::kind("TextField")).type("ada@example.org");
        host.find(text("Continue")).tap();
        ASSERT_TRUE(settle(host, [&] { return host.contains(text("Enter the code we sent to")); }));
        host.type(codeFor("ada@example.org"));
        ASSERT_TRUE(settle(host, [&] { return host.contains(text("New chat")); }));
        EXPECT_EQ(model->auth.stage(), TarvikOrbAuth::Stage::signedIn("ada@example.org"));
    }
};

TEST_F(OrbWindowEndToEndTest, APersonSignsInSendsAMessageAndSeesTheReplyDrawn)
{
    auto host = show();
    ASSERT_NO_FATAL_FAILURE(signInThroughTheWindow(*host));

    host->find(label("Send")).tap(); // nothing written yet: nothing is sent
    EXPECT_FALSE(model->live.peek());
    fields.draft = "What does this plan cost each month?";
    host->frame();
    host->find(label("Send")).tap();
    ASSERT_TRUE(settle(*host, [&] { return host->contains(text("What does this plan cost each month?")); }));
    ASSERT_TRUE(settle(
        *host, [&] { return !model->live.peek() && model->openChat() && model->openChat()->turns.size() == 2; }));
    EXPECT_TRUE(host->contains(views::textContaining("Replayed plan (no live model answered)")));
    EXPECT_TRUE(host->contains(text("Check the result with the person.")));
    render(*host, "end-to-end");
}

} // namespace tarvik::testing

namespace tarvik::testing {

// With agents hired, the router first asks who answers; that question and the reply it routes
// are one turn, which costs what the reply costs.
TEST_F(OrbWindowEndToEndTest, ARoutedReplyCostsWhatOneReplyCosts)
{
    auto host = show();
    ASSERT_NO_FATAL_FAILURE(signInThroughTheWindow(*host));
    model->hire("forge");
    model->hire("nova");
    fields.draft = "What does this plan cost each month?";
    host->frame();
    host->find(label("Send")).tap();
    ASSERT_TRUE(settle(
        *host, [&] { return !model->live.peek() && model->openChat() && model->openChat()->turns.size() >= 2; }));
    // 50 to start with; a reply of the chosen large model costs 2.
    EXPECT_EQ(model->wallet.balance(), 48);
    EXPECT_TRUE(host->contains(views::textContaining("Replayed plan (no live model answered)")));
}

} // namespace tarvik::testing
