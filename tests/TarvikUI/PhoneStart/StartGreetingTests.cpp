/*
 * Checks how a start greeting is chosen: the local hour gives a period, draws pick a timed or a
 * general key, and the key is looked up as text. The period function takes a calendar from its
 * caller, while pickKey and line are given no calendar and depend on the process's time zone.
 * GreetingZone therefore sets that zone where a test needs a known one.
 */
#include "TarvikUI/PhoneStart/StartGreeting.hpp"

#include "Support/ScopedEnvironment.hpp"
#include "TarvikPlatform/Calendar.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using Period = TarvikStartGreeting::Period;

// The process's time zone for one test: `localtime_r` reads it through TZ.
class GreetingZone {
public:
    explicit GreetingZone(const std::string& zone)
        : m_environment(std::make_unique<tarvik::testing::ScopedEnvironment>("TZ", zone))
    {
        // tzset has to follow the change of TZ, since it is the call that reads the variable
        // again.
        tzset();
    }
    ~GreetingZone()
    {
        // The member would otherwise be destroyed after this body, and tzset would still read the
        // test's zone. Resetting it first restores TZ in time.
        m_environment.reset();
        tzset();
    }
    GreetingZone(const GreetingZone&) = delete;
    GreetingZone& operator=(const GreetingZone&) = delete;

private:
    std::unique_ptr<tarvik::testing::ScopedEnvironment> m_environment;
};

tarvik::Date greetingUtc(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                         std::int64_t minute)
{
    return *tarvik::Calendar::gregorian("UTC")->date({year, month, day, hour, minute, 0});
}

TEST(StartGreeting, PeriodsFollowTheHourInTheCalendar)
{
    const tarvik::Calendar utc = *tarvik::Calendar::gregorian("UTC");
    // The hours sit on the edges: morning is 5 to 11, day 12 to 16, evening 17 to 21, and night
    // wraps past midnight from 22 to 4.
    const std::vector<std::pair<int, Period>> hours{
        {4, Period::night},    {5, Period::morning},  {11, Period::morning}, {12, Period::day},  {16, Period::day},
        {17, Period::evening}, {21, Period::evening}, {22, Period::night},   {0, Period::night},
    };
    for (const auto& [hour, expected] : hours)
        EXPECT_EQ(TarvikStartGreeting::period(greetingUtc(2026, 3, 10, hour, 30), utc), expected) << hour;

    // One moment, two calendars: 21:30 UTC is 11:30 the next day in Kiritimati (UTC+14) and 12:30 in
    // Adak (UTC-9 in summer).
    const tarvik::Date moment = greetingUtc(2026, 7, 15, 21, 30);
    EXPECT_EQ(TarvikStartGreeting::period(moment, *tarvik::Calendar::gregorian("Pacific/Kiritimati")), Period::morning);
    EXPECT_EQ(TarvikStartGreeting::period(moment, *tarvik::Calendar::gregorian("America/Adak")), Period::day);
    EXPECT_EQ(tarvik::enumFromRawName<Period>("noon"), std::nullopt);
}

TEST(StartGreeting, PicksTimedOrGeneralKeysByTheDraws)
{
    // The same stub answers whatever draws are made. Index 0 leads to the timed group and its key
    // 1; the last index leads to the general group and, of its ten keys, to index 9, which is key
    // 10.
    const auto first = [](std::size_t) { return std::size_t(0); };
    const auto last = [](std::size_t count) { return count - 1; };
    {
        GreetingZone zone("UTC");
        EXPECT_EQ(TarvikStartGreeting::pickKey(greetingUtc(2026, 3, 10, 18, 30), first), "start.greet.evening.1");
        EXPECT_EQ(TarvikStartGreeting::pickKey(greetingUtc(2026, 3, 10, 18, 30), last), "start.greet.general.10");
    }
    // The person's time zone decides: the same moment greets differently on either side of the
    // date line.
    const tarvik::Date moment = greetingUtc(2026, 7, 15, 21, 30);
    {
        GreetingZone zone("Pacific/Kiritimati");
        EXPECT_EQ(TarvikStartGreeting::pickKey(moment, first), "start.greet.morning.1");
    }
    {
        GreetingZone zone("America/Adak");
        EXPECT_EQ(TarvikStartGreeting::pickKey(moment, first), "start.greet.day.1");
    }
}

TEST(StartGreeting, EveryKeyHasAText)
{
    std::vector<std::string> keys = TarvikStartGreeting::generalKeys();
    ASSERT_EQ(keys.size(), 10u);
    for (const Period period : TarvikStartGreeting::allPeriods())
        for (const std::string& key : TarvikStartGreeting::timedKeys(period))
            keys.push_back(key);
    ASSERT_EQ(keys.size(), 18u);
    for (const std::string& key : keys)
        EXPECT_NE(TarvikL10n::s(key), key);
    // The draw is left to the code here, so the test can ask only that the line is among the known
    // texts.
    const std::string line = TarvikStartGreeting::line(greetingUtc(2026, 3, 10, 9, 0));
    EXPECT_NE(
        std::find_if(keys.begin(), keys.end(), [&line](const std::string& key) { return TarvikL10n::s(key) == line; }),
        keys.end())
        << "a line is the text of one of the keys";
}

} // namespace
