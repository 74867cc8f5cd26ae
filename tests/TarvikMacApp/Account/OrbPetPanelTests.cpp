/*
 * Checks that the companion's switch, its desktop window and the sheet all follow one flag of the
 * model, whether the flag is changed from the sheet or from elsewhere. The window is reached
 * through a shared accessor, so each test has to leave it switched off.
 */
#include "../Model/ModelTesting.hpp"

#include "TarvikMacApp/Account/OrbPetPanel.hpp"
#include "TarvikMacApp/OrbPet/OrbPetWindow.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QCoreApplication>

using tarvik::views::label;
using tarvik::views::text;

namespace {

constexpr const char* petPanelHeading = "What it does";

} // namespace

class OrbPetPanelTest : public MacModelTest {
protected:
    void TearDown() override
    {
        // Switching off and processing events lets the window go while the model still exists, so
        // it does not linger into the next test.
        model->petEnabled = false;
        QCoreApplication::processEvents();
        MacModelTest::TearDown();
    }

    // Must stay above the host, whose initializer takes model.get(); members are built in the
    // order they are declared.
    std::unique_ptr<TarvikMacModel> model = makeModel();
    int closes = 0;
    tarvik::views::TestHost host{TarvikOrbPetPanel{model.get(), [this] { ++closes; }}, {480, 380}};
};

TEST_F(OrbPetPanelTest, TheSwitchTurnsTheCompanionOnAndTheSheetFollowsTheFlag)
{
    EXPECT_TRUE(host.contains(text("Off")));
    EXPECT_FALSE(host.contains(text(petPanelHeading)));

    host.find(label("Desktop companion")).tap();
    EXPECT_TRUE(model->petEnabled.peek());
    EXPECT_TRUE(TarvikOrbPetWindow::shared().panel()) << "the companion came up with the sheet still open";
    EXPECT_TRUE(host.contains(text("On your desktop — drag it anywhere")));
    EXPECT_TRUE(host.contains(text(petPanelHeading)));
    tarvik::testing::expectTextsDrawn(host, {"Desktop companion", "Ambrel", petPanelHeading});
    tarvik::testing::writeRender(host, "pet-sheet-on");

    // The tray item flips the same flag while the sheet is open.
    model->petEnabled = false;
    // The flag was changed outside the sheet, so a frame is needed before the host shows it.
    host.frame();
    EXPECT_FALSE(TarvikOrbPetWindow::shared().panel());
    EXPECT_TRUE(host.contains(text("Off")));
    EXPECT_FALSE(host.contains(text(petPanelHeading)));
    tarvik::testing::writeRender(host, "pet-sheet-off");

    host.find(label("Close")).tap();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(model->petEnabled.peek()) << "closing leaves the companion as it was";
}
