#pragma once

#include "TarvikKit/Usage/Calendar.hpp"
#include "TarvikKit/Usage/UsageLedger.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>

// The phone-style usage page: the balance, the tokens metered in the ledger, the usage map of the
// last 182 days and, for a day the person taps, that day's model calls. It writes nothing; the
// owner closes it when `onBack` is called.
struct TarvikUsageScreen {
    static constexpr int mapDays = 182;

    TarvikUsageLedger ledger;
    std::int64_t balance = 0;
    std::function<void()> onBack = [] {};
    // Where "now" comes from, and how time is cut into days.
    const tarvik::Clock* clock = &tarvik::SystemClock::shared();
    TarvikCalendar calendar = TarvikCalendar::current();

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
