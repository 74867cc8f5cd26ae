/*
 * Chooses sample builds by a switch's text and puts them in the test-build screen under a fixed
 * project name and next version.
 */
#include "TarvikMacApp/Gallery/BetaDemo.hpp"

#include "TarvikUI/Publishing/BetaHub.hpp"

// Compares the whole text, so "-demoBeta", "-demoBetaPreflight" and any unknown switch fall
// through to the full sample; the pre-flight switch differs only in `make`.
std::vector<TarvikBetaBuild> TarvikBetaDemo::builds(std::string_view flag)
{
    if (flag == "-demoBetaEmpty")
        return {};
    if (flag == "-demoBetaExpired")
        return {{tarvik::Uuid::random(),
                 "1.0 (3)",
                 TarvikBetaBuildState::expired,
                 "14 months",
                 std::nullopt,
                 {{tarvik::Uuid::random(), "Maya", TarvikTesterState::opened}},
                 2}};
    return TarvikBetaBuild::sample();
}

tarvik::views::View TarvikBetaDemo::make(std::string_view flag)
{
    return tarvik::views::View(TarvikBetaHub{.builds = builds(flag),
                                             .projectName = "Habit Tracker",
                                             .nextVersion = "1.0 (5)",
                                             .preflightInitiallyOpen = flag == "-demoBetaPreflight"});
}
