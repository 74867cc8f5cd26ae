/*
 * Walks one machine from Start to Stop by tapping the panel's buttons in a test host. A tap acts
 * on the harness's model, and the checks then look at the model, at the text the panel shows and,
 * after Pause and Stop, at the backend's own status answer. The steps build on one another, so
 * they have to stay in this order within a single test.
 */
#include "TarvikMacApp/Model/ComputerTesting.hpp"
#include "TarvikMacApp/OrbWindow/OrbComputerPanel.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace tarvik::views;

namespace tarvik::testing {

// The panel driving a real sandbox of the local backend: a real display, screen viewer and
// namespace set. A machine that cannot make sandboxes skips with the backend's reason.
class OrbComputerPanelBackendTest : public HostedClientFixture {
protected:
    void SetUp() override
    {
        HostedClientFixture::SetUp();
        // The refresh token goes into the keychain before the first tap, so the panel acts for a
        // signed-in account.
        TarvikKeychain::set(signIn("ada@example.org").refresh, TarvikOrbAuth::refreshAccount);
        // The screen viewer takes real time to come up; ask again soon rather than every 3 seconds.
        harness.model->computerPause = [](std::chrono::duration<double>, std::stop_token stop) {
            return tarvik::sleepFor(std::chrono::milliseconds(200), stop);
        };
    }

    void tapAndSettle(TestHost& host, const std::string& title)
    {
        // Buttons are found by their visible title, so a changed label breaks the tap. The frame
        // is drawn after settling so that later lookups see the outcome of the tap.
        host.find(text(title)).tap();
        harness.settle(std::chrono::seconds(120));
        host.frame();
    }

    void render(TestHost& host, const std::string& name) { writeRender(host, "computer-panel-real-" + name); }

    // Built from the clock of the base fixture, which is constructed before this member.
    ComputerModelHarness harness{clock};
};

TEST_F(OrbComputerPanelBackendTest, StartsOpensPausesResumesAndStopsARealMachine)
{
    TarvikMacModel& model = *harness.model;
    TestHost host(View(TarvikOrbComputerPanel(model)), {280, 420});
    tapAndSettle(host, "Start");
    if (!model.computer.peek()) {
        const std::string reason = model.computerError.peek().value_or("no reason given");
        GTEST_SKIP() << "this machine cannot make sandboxes: " << reason;
    }
    ASSERT_EQ(model.computerError.peek(), std::nullopt);
    // Copied out of the model because Stop empties model.computer, and the last check still needs
    // the id.
    const auto sandbox = model.computer.peek()->sandboxID;
    ASSERT_TRUE(sandbox);
    EXPECT_TRUE(host.contains(text("Running")));
    EXPECT_TRUE(host.contains(text(*sandbox)));
    render(host, "running");

    tapAndSettle(host, "Open screen");
    ASSERT_EQ(model.computerError.peek(), std::nullopt);
    const auto opened = opener->waitForOpened(0);
    ASSERT_TRUE(opened);
    const auto address = Url::parse(*opened);
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->scheme() == "http" || address->scheme() == "https") << *opened;
    // The address the model keeps must be the very one that was handed to the opener.
    EXPECT_EQ(model.computer.peek()->screen, opened);
    EXPECT_TRUE(host.contains(text("Open again")));

    tapAndSettle(host, "Pause");
    EXPECT_EQ(model.computerError.peek(), std::nullopt);
    EXPECT_TRUE(host.contains(text("Paused")));
    // Asks the backend directly, past the model: 200 shows that a paused sandbox still exists,
    // whereas the same request after Stop gives 404.
    EXPECT_EQ(
        post("/functions/v1/computer", {{"verb", "status"}, {"sandbox", *sandbox}}, signIn("ada@example.org").access)
            .status,
        200);
    render(host, "paused");

    tapAndSettle(host, "Resume");
    EXPECT_TRUE(host.contains(text("Running")));

    tapAndSettle(host, "Stop");
    EXPECT_EQ(model.computerError.peek(), std::nullopt);
    EXPECT_EQ(model.computer.peek(), std::nullopt);
    EXPECT_TRUE(host.contains(text("Off")));
    EXPECT_TRUE(host.contains(text("Start")));
    EXPECT_EQ(
        post("/functions/v1/computer", {{"verb", "status"}, {"sandbox", *sandbox}}, signIn("ada@example.org").access)
            .status,
        404)
        << "the machine is gone from the backend too";
}

} // namespace tarvik::testing
