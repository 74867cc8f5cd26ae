#pragma once

#include "TarvikKit/LiveIntents/LiveIntent.hpp"
#include "TarvikKit/LiveIntents/SafeBoundary.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// How and when one live intent takes effect, with the sentence that tells the person.
struct TarvikLivePlan {
    TarvikLiveIntent intent;
    TarvikSafeBoundary boundary = TarvikSafeBoundary::now;
    std::vector<tarvik::Uuid> supersede; // running work the intent replaces, in work-list order
    bool replan = false;
    bool dependsOnCurrent = false;
    std::string explanation;

    friend bool operator==(const TarvikLivePlan&, const TarvikLivePlan&) = default;
};
