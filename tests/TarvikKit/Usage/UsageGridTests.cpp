#include "TarvikKit/Usage/UsageGrid.hpp"
#include "TarvikKit/Usage/UsageLedger.hpp"

#include "../KitTesting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using tarvik::Date;

Date gridMoment(const std::string& text)
{
    const auto parsed = tarvik::parseIso8601(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(Date{});
}

TarvikUsageLedger gridLedger(const std::vector<std::pair<std::string, std::int64_t>>& spends)
{
    TarvikUsageLedger ledger;
    unsigned id = 1;
    for (const auto& [moment, tokens] : spends)
        ledger.record(TarvikSpend(kit::uuid(id++), gridMoment(moment), {tokens, 0}, 0, "Ada"));
    return ledger;
}

const TarvikCalendar sundayFirstUTC{"UTC", 1};
const TarvikCalendar mondayFirstBerlin{"Europe/Berlin", 2};
const TarvikCalendar saturdayFirstNewYork{"America/New_York", 7};

// The shape every grid must have: whole weeks starting on the first weekday, consecutive calendar
// days from first to last, and exactly the requested days real, ending with the day of `ending`.
void expectWellFormed(const std::vector<std::vector<TarvikUsageDay>>& weeks, const TarvikCalendar& calendar,
                      Date ending, int days)
{
    ASSERT_FALSE(weeks.empty());
    std::vector<TarvikUsageDay> real;
    std::optional<Date> previous;
    for (const auto& week : weeks) {
        ASSERT_EQ(week.size(), 7u);
        EXPECT_EQ(calendar.weekday(week.front().day), calendar.firstWeekday);
        for (const auto& day : week) {
            EXPECT_EQ(day.id, day.day);
            EXPECT_EQ(calendar.startOfDay(day.day), day.day);
            if (previous) {
                EXPECT_EQ(calendar.startOfDay(*calendar.addingDays(1, *previous)), day.day);
            }
            previous = day.day;
            if (day.isReal)
                real.push_back(day);
        }
    }
    ASSERT_EQ(real.size(), static_cast<std::size_t>(days));
    EXPECT_EQ(real.back().day, calendar.startOfDay(ending));
}

TEST(UsageGrid, LaysTheRangeOutInWholeWeeks)
{
    struct Case {
        const char* name;
        TarvikCalendar calendar;
        const char* ending;
        int days;
        std::size_t weeks;
        std::size_t leadingFillers;
    };
    const Case cases[] = {
        // Ending on Tuesday 10 March: the range starts on Wednesday 4 March.
        {"a week of Sunday weeks", sundayFirstUTC, "2026-03-10T15:00:00Z", 7, 2, 3},
        {"one day", sundayFirstUTC, "2026-03-10T15:00:00Z", 1, 1, 2},
        {"half a year from a Monday", mondayFirstBerlin, "2026-03-29T12:00:00+02:00", 182, 26, 0},
        {"half a year from a Tuesday", mondayFirstBerlin, "2026-03-30T12:00:00+02:00", 182, 27, 1},
        // Berlin moves its clocks on Sunday 29 March 2026: a 23-hour day inside the range.
        {"across spring forward", mondayFirstBerlin, "2026-04-02T08:00:00+02:00", 10, 2, 1},
        // New York falls back on Sunday 1 November 2026: a 25-hour day, in Saturday weeks.
        {"across fall back", saturdayFirstNewYork, "2026-11-03T23:30:00-05:00", 9, 2, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Date ending = gridMoment(test.ending);
        const auto weeks = TarvikUsageGrid::weeks(ending, test.days, {}, test.calendar);
        ASSERT_EQ(weeks.size(), test.weeks);
        expectWellFormed(weeks, test.calendar, ending, test.days);
        std::size_t leading = 0;
        while (!weeks.front()[leading].isReal)
            ++leading;
        EXPECT_EQ(leading, test.leadingFillers);
        for (const auto& week : weeks) {
            for (const auto& day : week)
                EXPECT_TRUE(day.tokens == 0 && day.level == 0) << "an empty ledger leaves every day idle";
        }
    }
}

TEST(UsageGrid, SumsEachCalendarDayAcrossDaylightSavingChanges)
{
    // Each spend's tokens tell which local day it belongs to: 29 March 2026 is the 23-hour day of
    // Berlin, with 01:00 UTC as its 03:00 local time.
    const auto ledger = gridLedger({
        {"2026-03-28T22:59:59Z", 1},    // 23:59:59 on the 28th
        {"2026-03-28T23:00:00Z", 10},   // midnight of the 29th
        {"2026-03-29T01:00:00Z", 20},   // 03:00, just after the change
        {"2026-03-29T21:59:59Z", 40},   // 23:59:59, the day's last second
        {"2026-03-29T22:00:00Z", 100},  // midnight of the 30th
        {"2026-03-30T21:59:59Z", 1000}, // the 30th's last second
    });
    const auto weeks = TarvikUsageGrid::weeks(gridMoment("2026-03-30T12:00:00+02:00"), 3, ledger, mondayFirstBerlin);
    std::map<std::string, std::int64_t> byLocalDay;
    for (const auto& week : weeks) {
        for (const auto& day : week) {
            if (day.isReal)
                byLocalDay[tarvik::iso8601(day.day)] = day.tokens;
        }
    }
    const std::map<std::string, std::int64_t> expected{
        {"2026-03-27T23:00:00Z", 1},
        {"2026-03-28T23:00:00Z", 70},
        {"2026-03-29T22:00:00Z", 1100},
    };
    EXPECT_EQ(byLocalDay, expected);
}

TEST(UsageGrid, LevelsAreQuartersOfTheBusiestDayOfTheWholeLedger)
{
    struct Case {
        std::int64_t tokens;
        int level;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {250, 1}, {260, 2}, {500, 2}, {501, 3}, {750, 3}, {751, 4}, {1000, 4}};
    // The busiest day lies weeks before the range shown.
    std::vector<std::pair<std::string, std::int64_t>> spends{{"2026-01-05T12:00:00Z", 1000}};
    for (std::size_t index = 0; index < std::size(cases); ++index)
        spends.emplace_back("2026-03-0" + std::to_string(index + 1) + "T12:00:00Z", cases[index].tokens);

    const auto weeks = TarvikUsageGrid::weeks(gridMoment("2026-03-09T12:00:00Z"), 9, gridLedger(spends),
                                              sundayFirstUTC);
    std::vector<TarvikUsageDay> real;
    for (const auto& week : weeks) {
        for (const auto& day : week) {
            if (day.isReal)
                real.push_back(day);
            else
                EXPECT_TRUE(day.tokens == 0 && day.level == 0);
        }
    }
    ASSERT_EQ(real.size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        EXPECT_EQ(real[index].tokens, cases[index].tokens) << index;
        EXPECT_EQ(real[index].level, cases[index].level) << cases[index].tokens << " of a 1000-token peak";
    }
}

TEST(UsageGrid, IsEmptyWhenTheRangeCannotBePlaced)
{
    EXPECT_TRUE(TarvikUsageGrid::weeks(gridMoment("2026-03-10T15:00:00Z"), 0, {}, sundayFirstUTC).empty());
    EXPECT_TRUE(TarvikUsageGrid::weeks(Date{1e300}, 7, {}, sundayFirstUTC).empty());
}

} // namespace
