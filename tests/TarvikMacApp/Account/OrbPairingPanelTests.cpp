/*
 * Puts the pairing panel through the states of a phone link and checks the sentence, the code and
 * the button shown for each. The panel reads everything from the model, so a case is set up by
 * assigning the link state and building a new host.
 */
#include "TarvikMacApp/Account/OrbPairingPanel.hpp"

#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::View;

class OrbPairingPanelTest : public ::testing::Test {
protected:
    TestHost show()
    {
        return TestHost(View(TarvikOrbPairingPanel{model.get(), [this] { ++closed; }}), {480, 320});
    }

    // Declared before the model so that the home is in place when scratch() runs and outlasts the
    // model.
    tarvik::testing::TarvikHome home;
    std::unique_ptr<TarvikMacModel> model = TarvikMacModel::scratch();
    int closed = 0;
};

TEST_F(OrbPairingPanelTest, ShowsTheCodeAndHowThePairingStands)
{
    // Parsed without a dash, but the panel is expected to show it as AB23-CD45.
    const auto code = TarvikPairingCode::parse("AB23CD45");
    ASSERT_TRUE(code);
    const struct {
        const char* name;
        TarvikLinkState state;
        const char* sentence;
        bool showsCode;
        const char* button;
    } cases[] = {
        {"waiting", TarvikLinkState::waiting("AB23-CD45"), "Waiting for the phone…", true, "Stop"},
        {"connected", TarvikLinkState::connected("Ada's phone"), "Connected to Ada's phone.", true, nullptr},
        {"failed", TarvikLinkState::failed("disconnected"), "Pairing failed: disconnected.", false, "Try again"},
        {"guessed at", TarvikLinkState::failed("too many attempts"),
         "Pairing stopped: too many attempts with a wrong code. Try again with a new code.", false, "Try again"},
    };
    // The code stays set through all the cases, so a failed link has to hide it even though the
    // model still holds it.
    model->pairingCode = code;
    for (const auto& example : cases) {
        model->link = example.state;
        TestHost host = show();
        EXPECT_TRUE(host.contains(text(example.sentence))) << example.name;
        EXPECT_EQ(host.contains(text("AB23-CD45")), example.showsCode) << example.name;
        // Both buttons are checked in each case, so a wrong extra one fails too. The null test
        // comes first because a string_view must not be built from a null pointer.
        for (const char* button : {"Stop", "Try again"})
            EXPECT_EQ(host.contains(text(button)), example.button && std::string_view(example.button) == button)
                << example.name << ": " << button;
        tarvik::testing::writeRender(host, std::string("pairing-panel-") + example.name);
    }
}

} // namespace
