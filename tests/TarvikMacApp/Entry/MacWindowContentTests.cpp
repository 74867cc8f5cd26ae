#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Entry/MacWindowContent.hpp"
#include "TarvikMacApp/Model/ComputerTesting.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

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

    harness.model->library.mutate(
        [](TarvikMacLibrary& library) { library.settings.theme = TarvikMacTheme::Case::dark; });
    host.frame();
    EXPECT_EQ(startups, 1) << "a theme change does not run the start-up task again";
    writeRender(host, "window-shell-dark");
}
