/*
 * Tests the test-build screen of the gallery in two steps. First it compares the builds chosen by
 * a launch switch as plain data, without a screen. Then it makes the screen for a switch inside a
 * test host and searches the shown texts, so a wrong list and a wrong screen fail at different
 * lines.
 */
#include "TarvikMacApp/Gallery/BetaDemo.hpp"

#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace betaDemoTests {

using tarvik::views::TestHost;
using tarvik::views::text;

TEST(BetaDemo, EachSwitchShowsTheTestBuildScreenWithItsBuilds)
{
    for (const char* flag : {"-demoBeta", "-demoBetaEmpty", "-demoBetaExpired", "-demoBetaPreflight"})
        EXPECT_TRUE(tarvik::gallerySwitch(flag)) << flag;
    EXPECT_EQ(TarvikBetaDemo::builds("-demoBeta"), TarvikBetaBuild::sample());
    EXPECT_TRUE(TarvikBetaDemo::builds("-demoBetaEmpty").empty());
    const auto expired = TarvikBetaDemo::builds("-demoBetaExpired");
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].state, TarvikBetaBuildState::expired);
    EXPECT_EQ(expired[0].version, "1.0 (3)");
    EXPECT_EQ(expired[0].time, "14 months");
    ASSERT_EQ(expired[0].testers.size(), 1u);
    EXPECT_EQ(expired[0].testers[0].state, TarvikTesterState::opened);

    const auto preflightTitle = text(TarvikL10n::s("beta.preflight.title"));
    // The preflight title is looked for in two separate hosts. Its absence from the plain one
    // shows that the title comes from the switch and is not a fixed part of the screen.
    TestHost preflight(TarvikBetaDemo::make("-demoBetaPreflight"), {390, 844});
    EXPECT_TRUE(preflight.contains(preflightTitle));
    TestHost plain(TarvikBetaDemo::make("-demoBeta"), {390, 844});
    EXPECT_TRUE(plain.contains(text("1.0 (4)")));
    EXPECT_FALSE(plain.contains(preflightTitle));
}

} // namespace betaDemoTests
