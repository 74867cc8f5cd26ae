/*
 * Pins the numbers behind the character animations: the detail level chosen for a size, the value
 * of each curve at chosen points of its cycle, and the running time a clock adds up. Times and
 * dates are passed in explicitly, so no result depends on when the tests run.
 */
#include "TarvikUI/AgentCharacters/AgentClock.hpp"
#include "TarvikUI/AgentCharacters/PlanetMotion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace Motion = TarvikPlanetMotion;

TEST(PlanetDetail, FollowsTheSizeAndNamesWhatEachLevelDraws)
{
    struct Case {
        double size;
        TarvikPlanetDetail detail;
    };
    // Both limits belong to the higher level: 40 is full and 39.9 compact, 32 is compact and 31.9
    // minimal.
    for (const Case& c : std::vector<Case>{{40, TarvikPlanetDetail::full},
                                           {39.9, TarvikPlanetDetail::compact},
                                           {32, TarvikPlanetDetail::compact},
                                           {31.9, TarvikPlanetDetail::minimal},
                                           {0, TarvikPlanetDetail::minimal}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(TarvikPlanetDetails::forSize(c.size), c.detail);
    }
    EXPECT_FALSE(TarvikPlanetDetails::drawsFace(TarvikPlanetDetail::minimal));
    EXPECT_TRUE(TarvikPlanetDetails::drawsFace(TarvikPlanetDetail::compact));
    EXPECT_FALSE(TarvikPlanetDetails::drawsSmallExtras(TarvikPlanetDetail::compact));
    EXPECT_TRUE(TarvikPlanetDetails::drawsBlushAndSmile(TarvikPlanetDetail::full));
}

TEST(PlanetMotion, CurvesTakeTheirValuesAtTheirPointsOfTheCycle)
{
    struct Case {
        const char* name;
        double value;
        double expected;
    };
    // Most points are fractions of the period: 9.75 s of a 5 s blink is 4.75 s into the second
    // cycle, or 95 %. The glow's delay is taken off first, so 1.3 - 0.5 = 0.8 s is half of 1.6 s.
    // The scan is read just before its end, because at a full 2.8 s the phase wraps back to the
    // top.
    const std::vector<Case> cases{
        {"blink open until 91 %", Motion::blink(4.55, 5), 1},
        {"blink shut to 12 % at 95 %", Motion::blink(4.75, 5), 0.12},
        {"blink open again from 99.5 %", Motion::blink(4.975, 5), 1},
        {"blink in the second cycle", Motion::blink(9.75, 5), 0.12},
        {"bob half way is 5 units up", Motion::bob(2, 4), -5},
        {"pulse ring at 70 % scale", Motion::pulseRing(0.7, 1).scale, 1.16},
        {"pulse ring at 70 % opacity", Motion::pulseRing(0.7, 1).opacity, 0},
        {"pulse ring late in the cycle", Motion::pulseRing(0.9, 1).opacity, 0},
        {"pulse ring half way to 70 %", Motion::pulseRing(0.35, 1).scale, 1.0},
        {"reversed rotation at a quarter", Motion::rotation(2.5, 10, true).degreesValue(), -90},
        {"rotation at a quarter", Motion::rotation(2.5, 10).degreesValue(), 90},
        {"dash phase half way", Motion::dashPhase(1.6, 3.2), -24},
        {"glow delayed half a cycle", Motion::glowDot(1.3, 1.6, 0.5).opacity, 1},
        {"scan sweeps to the bottom", Motion::scan(2.8 * 0.999, 2.8).offset, 34},
        {"check flashes in at 80 %", Motion::checkFlash(0.8, 1), 1},
        {"breathe half way", Motion::breathe(1.4, 2.8), 0.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.value, c.expected, 1e-3);
    }
}

TEST(PlanetMotion, PeriodsThatAreNotPositiveGiveTheStartOfTheCycle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN needs its own case because every ordered comparison with it is false, so a test such as
    // `period <= 0` would let it through.
    for (const double period : {0.0, -3.0, nan}) {
        SCOPED_TRACE(period);
        EXPECT_EQ(Motion::phase(7.3, period), 0);
        EXPECT_EQ(Motion::blink(7.3, period), 1);
        EXPECT_EQ(Motion::bob(7.3, period), 0);
        EXPECT_EQ(Motion::pulseRing(7.3, period).scale, 0.84);
        EXPECT_EQ(Motion::scan(7.3, period).offset, -34);
        EXPECT_EQ(Motion::sparkUp(7.3, period, 0).offset, 4);
        EXPECT_EQ(Motion::rotation(7.3, period).radians, 0);
    }
    // A time before the delay, or not a number, is the start too.
    EXPECT_EQ(Motion::glowDot(0.2, 1.6, 0.5).opacity, 0.3);
    EXPECT_EQ(Motion::phase(nan, 2), 0);
}

TEST(AgentClock, SumsTheSpansItRanAndNeverGoesBack)
{
    const tarvik::Date t{1000};
    TarvikAgentClock clock(true, t);
    EXPECT_EQ(clock.time(t), 0);
    EXPECT_EQ(clock.time(t.adding(5)), 5);
    EXPECT_EQ(clock.time(t.adding(-5)), 0);
    // Stopping adds the finished span of 3 s to the total, which then stands still however late it
    // is read.
    clock.setRunning(false, t.adding(3));
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(clock.time(t.adding(100)), 3);
    clock.setRunning(true, t.adding(10));
    // Starting a running clock again changes nothing: the span still counts from 10, so at 12 the
    // time is 3 + 2 = 5, where a restart at 11 would give 4.
    clock.setRunning(true, t.adding(11));
    EXPECT_EQ(clock.time(t.adding(10)), 3);
    EXPECT_EQ(clock.time(t.adding(12)), 5);
    // A stop before the start adds nothing.
    clock.setRunning(false, t.adding(9));
    // The stop at 9 lies before the start at 10, so the span of -1 s counts as zero.
    EXPECT_EQ(clock.accumulated, 3);
    EXPECT_EQ(clock.time(t.adding(-1e9)), 3);

    const TarvikAgentClock stopped(false, t);
    const TarvikAgentClock started(true, t);
    EXPECT_NE(stopped, started);
    // Stopped clocks with equal totals are equal whatever date they were made with.
    EXPECT_EQ(stopped, TarvikAgentClock(false, t.adding(50)));
    EXPECT_NE(std::hash<TarvikAgentClock>{}(stopped), std::hash<TarvikAgentClock>{}(started));
}
