#pragma once

#include "TarvikUI/Publishing/Beta.hpp"
#include "TarvikViews/View.hpp"

#include <string_view>
#include <vector>

// The gallery pages of the test-build screen, which no service fills on this computer: the sample
// builds, none, one expired build, and the sample builds with the pre-flight sheet open.
struct TarvikBetaDemo {
    // The page of one of "-demoBeta", "-demoBetaEmpty", "-demoBetaExpired", "-demoBetaPreflight".
    static tarvik::views::View make(std::string_view flag);

    // The builds that switch shows.
    static std::vector<TarvikBetaBuild> builds(std::string_view flag);
};
