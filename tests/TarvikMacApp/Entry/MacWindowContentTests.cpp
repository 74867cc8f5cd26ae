/*
 * Shows the main window's content over a test model and checks that the start-up task runs once
 * and that a theme set in the library reaches the drawn pixels, both in the open window and in one
 * made later from the same model.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Entry/MacWindowContent.hpp"
#include "TarvikMacApp/Model/ComputerTesting.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>
#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::writeRender;

TEST(MacWindowContent, RunsTheStartupTaskWhenItAppearsAndFollowsTheTheme)
{
    tarvik::testing::TarvikHome home;
    tarvik::ManualClock clock;
    ComputerModelHarness harness{clock};
    int startups = 0;
    TestHost host(View(TarvikMacWindowContent{harness.model.get(), [&] { ++startups; }}), {1240, 800});
    host.frame();
    EXPECT_EQ(startups, 1);
    EXPECT_TRUE(host.contains(text("ViruviRedaro")));

    // Near the right edge, half way down, where the window's ground shows.
    const auto ground = [](TestHost& shown) {
        const QImage image = shown.render();
        // Lightness runs from 0 for black to 255 for white, so the bounds of 230 and 60 leave a
        // wide gap between the themes.
        return image.pixelColor(image.width() - 6, image.height() / 2).lightness();
    };
    EXPECT_GT(ground(host), 230);

    harness.model->library.mutate([](TarvikMacLibrary& library) {
        library.settings.theme = TarvikMacTheme::Case::dark;
        library.settings.font = TarvikMacFont{"DejaVu Serif"};
    });
    host.frame();
    EXPECT_EQ(startups, 1) << "a theme change does not run the start-up task again";
    EXPECT_LT(ground(host), 60) << "the main window turns dark, not only the settings";
    EXPECT_STREQ(Dad::Font::body.family, "DejaVu Serif");
    writeRender(host, "window-shell-dark");

    // A window made afresh, as after a restart, is dark from its first frame.
    TestHost restarted(View(TarvikMacWindowContent{harness.model.get(), [] {}}), {1240, 800});
    EXPECT_LT(ground(restarted), 60);
    // The palette and fonts are shared by the whole process, so a later test would start dark if
    // they were not put back.
    Dad::usePalette(TarvikMacTheme::Case::light, TarvikMacFont{});
}
