#pragma once

#include "TarvikKit/Usage/Calendar.hpp"
#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <functional>
#include <vector>

struct TarvikUsageLedger;

// One cell of the usage heat map.
struct TarvikUsageDay {
    // The same date as `day`.
    tarvik::Date id;
    // The first moment of the day in the calendar used.
    tarvik::Date day;
    // Tokens spent that day; 0 for filler days.
    std::int64_t tokens = 0;
    // 0 to 4: the day's share of the busiest day in quarters; 0 for filler days and idle days.
    int level = 0;
    // Whether the day lies in the requested range; false for the days that fill the first and the
    // last week.
    bool isReal = false;

    friend bool operator==(const TarvikUsageDay&, const TarvikUsageDay&) = default;
};

template <>
struct std::hash<TarvikUsageDay> {
    std::size_t operator()(const TarvikUsageDay& day) const noexcept;
};

// Lays the ledger's tokens out as calendar weeks of days, for a heat map of usage.
struct TarvikUsageGrid {
    // The weeks that hold the `days` days ending with the day of `ending`, oldest first; every
    // week has 7 days and begins on the calendar's first weekday. Levels are relative to the
    // busiest day of the whole ledger. Empty when `days` is below 1 or the calendar cannot place
    // the range.
    static std::vector<std::vector<TarvikUsageDay>> weeks(tarvik::Date ending, int days,
                                                          const TarvikUsageLedger& ledger,
                                                          const TarvikCalendar& calendar);
};
