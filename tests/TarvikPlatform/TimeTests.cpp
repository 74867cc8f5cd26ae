/*
 * Checks that dates are written to and read from ISO 8601 text, and that the manual clocks move by
 * exactly what they are told. Expected times are given in Unix seconds and converted through Date,
 * which counts from the start of 2001 instead.
 */
#include "TarvikPlatform/Time.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::Date;

// 2024-05-01T12:30:00Z
constexpr double mayFirst = 1714566600.0;

TEST(Time, WritesUtcWithAndWithoutMilliseconds)
{
    struct Case {
        double unix;
        const char* whole;
        const char* fractional;
    };
    // Fractions are cut, not rounded: .9999 prints as .999 and does not carry into the next
    // second. Before 1970 the time is rounded down, so -0.5 is half a second into 23:59:59 and not
    // 00:00:00.
    const Case cases[] = {
        {mayFirst, "2024-05-01T12:30:00Z", "2024-05-01T12:30:00.000Z"},
        {mayFirst + 0.25, "2024-05-01T12:30:00Z", "2024-05-01T12:30:00.250Z"},
        {mayFirst + 0.9999, "2024-05-01T12:30:00Z", "2024-05-01T12:30:00.999Z"},
        {Date::unixOffset, "2001-01-01T00:00:00Z", "2001-01-01T00:00:00.000Z"},
        {-0.5, "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.500Z"},
        {951782400.0, "2000-02-29T00:00:00Z", "2000-02-29T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarvik::iso8601(Date::fromUnix(c.unix)), c.whole);
        EXPECT_EQ(tarvik::iso8601(Date::fromUnix(c.unix), true), c.fractional);
    }
    // A reference-date value whose fraction is not exact in a double still prints its millisecond.
    EXPECT_EQ(tarvik::iso8601(Date{736'000'000.123}, true), "2024-04-28T12:26:40.123Z");
}

TEST(Time, ReadsBothFormsAndOffsets)
{
    struct Case {
        const char* text;
        double unix;
    };
    // An offset is subtracted to reach UTC: 14:30 at +02:00 and 07:00 at -05:30 are both 12:30.
    // The offset may be written with or without its colon.
    const Case cases[] = {
        {"2024-05-01T12:30:00Z", mayFirst},         {"2024-05-01T12:30:00.250Z", mayFirst + 0.25},
        {"2024-05-01T12:30:00.5Z", mayFirst + 0.5}, {"2024-05-01T14:30:00+02:00", mayFirst},
        {"2024-05-01T07:00:00-0530", mayFirst},     {"1969-12-31T23:59:59Z", -1},
    };
    for (const auto& c : cases) {
        const auto date = tarvik::parseIso8601(c.text);
        ASSERT_TRUE(date) << c.text;
        // Moving between the two origins can round the last bits of a double, so the seconds are
        // compared with a tolerance.
        EXPECT_NEAR(date->unixSeconds(), c.unix, 1e-6) << c.text;
    }
    const auto exact = tarvik::parseIso8601("2024-05-01T12:30:00.123Z");
    ASSERT_TRUE(exact);
    EXPECT_EQ(tarvik::iso8601(*exact, true), "2024-05-01T12:30:00.123Z");
}

TEST(Time, RejectsMalformedText)
{
    // Every field must be in range and complete, and the zone is required. The day is checked
    // against its month, so 30 February fails, as do a dot without digits and anything after the
    // "Z".
    for (const char* text :
         {"", "2024-05-01", "2024-05-01T12:30:00", "2024-05-01 12:30:00Z", "2024-02-30T12:30:00Z",
          "2024-13-01T12:30:00Z", "2024-05-01T24:00:00Z", "2024-05-01T12:60:00Z", "2024-05-01T12:30:00.Z",
          "2024-05-01T12:30:00Zjunk", "2024-05-01T12:30:00+2", "24-05-01T12:30:00Z", "2024-05-01T12:30:0aZ"})
        EXPECT_FALSE(tarvik::parseIso8601(text)) << text;
}

TEST(Time, ManualClocksMoveOnlyWhenTold)
{
    tarvik::ManualClock clock(Date{100});
    clock.advance(2.5);
    EXPECT_EQ(clock.now(), Date{102.5});
    clock.set(Date{5});
    EXPECT_EQ(clock.now(), Date{5});

    tarvik::ManualMonotonicClock steady;
    // Only the difference is checked, because the starting point of a monotonic clock has no
    // meaning of its own.
    const auto start = steady.now();
    steady.advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(steady.now() - start, std::chrono::milliseconds(1500));

    const tarvik::Clock& system = tarvik::SystemClock::shared();
    EXPECT_GT(system.now(), Date{700'000'000}); // after 2023
}

} // namespace
