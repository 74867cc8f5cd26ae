#pragma once

#include "TarvikKit/Usage/Calendar.hpp"
#include "TarvikKit/Usage/UsageGrid.hpp"
#include "TarvikKit/Usage/UsageLedger.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// A heat map of daily token use: one column per calendar week, one cell per day, with a readout
// of the day last hovered or tapped and a legend of the five levels. Taps on days of the period
// go to the owner; hovers only move the readout and the mark.
struct TarvikUsageMap {
    std::vector<std::vector<TarvikUsageDay>> weeks;
    TarvikUsageLedger ledger;
    std::function<void(const TarvikUsageDay&)> onPick;
    // Cuts the weeks and names the days; its time zone is the one dates are shown in.
    TarvikCalendar calendar;

    // The `days` days ending with the day of `ending`.
    TarvikUsageMap(TarvikUsageLedger ledger, tarvik::Date ending, int days,
                   std::function<void(const TarvikUsageDay&)> onPick,
                   TarvikCalendar calendar = TarvikCalendar::current());

    // The colour of a day's cell; days outside the period are transparent.
    static tarvik::views::Color fill(const TarvikUsageDay& day, tarvik::views::ColorScheme scheme);
    // What the readout and assistive technologies say about a day.
    std::string label(const TarvikUsageDay& day) const;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
