/*
 * Formats one fixed instant through patterns and skeletons in several locales and time zones, then
 * tries dates that have no calendar day. The instant lies half an hour before midnight UTC, so a
 * formatter that ignored its time zone would show the wrong day for Tokyo.
 */
#include "TarvikPlatform/DateFormat.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::Date;
using tarvik::DateFormat;

// 2025-03-03T23:30:00Z, a Monday evening in London and already Tuesday in Tokyo.
const Date mondayNight = Date::fromUnix(1741044600);

TEST(DateFormat, NamesDaysAndMonthsInTheLocaleAndTimeZone)
{
    struct Case {
        bool skeleton;
        const char* format;
        const char* locale;
        const char* timeZone;
        const char* expected;
    };
    // Five E's ask for the narrow weekday, a single letter that depends on the language: M for
    // Monday, L for lundi.
    const Case cases[] = {
        {false, "EEE d MMM", "en_GB", "Europe/London", "Mon 3 Mar"},
        {false, "EEE d MMM", "en_GB", "Asia/Tokyo", "Tue 4 Mar"},
        {false, "EEEEE", "en_US", "UTC", "M"},
        {false, "EEEEE", "fr_FR", "UTC", "L"},
        {false, "EEE d MMM", "fr_FR", "UTC", "lun. 3 mars"},
        // A skeleton leaves order and punctuation to the locale.
        {true, "dMMMM", "en_US", "UTC", "March 3"},
        {true, "dMMMM", "en_GB", "UTC", "3 March"},
        {true, "dMMMM", "de_DE", "UTC", "3. M\xC3\xA4rz"},
        {true, "dMMM", "en_US", "UTC", "Mar 3"},
    };
    for (const auto& example : cases) {
        const DateFormat::Options options{example.locale, example.timeZone};
        const DateFormat format = example.skeleton ? DateFormat::skeleton(example.format, options)
                                                   : DateFormat::pattern(example.format, options);
        EXPECT_EQ(format.string(mondayNight), example.expected) << example.format << " " << example.locale;
    }
}

TEST(DateFormat, DatesBeyondTheCalendarGiveNoText)
{
    const DateFormat format = DateFormat::pattern("EEE d MMM", {"en_GB", "UTC"});
    // Neither infinity nor NaN falls on a day, and the caller gets empty text instead of an
    // exception.
    EXPECT_EQ(format.string(Date{std::numeric_limits<double>::infinity()}), "");
    EXPECT_EQ(format.string(Date{std::numeric_limits<double>::quiet_NaN()}), "");
}

} // namespace
