/*
 * Checks when a timeline rebuilds its content. The content prints the date it was built with, so
 * the text found after the host's clock is advanced by hand tells which frame built it last.
 */
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/TimelineView.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using namespace tarvik::views;

namespace {

View dateText(TimelineSchedule schedule)
{
    return View(TimelineView{schedule, [](tarvik::Date date) {
                                 char text[32];
                                 std::snprintf(text, sizeof text, "at %.3f", date.sinceReferenceDate);
                                 return Text(text);
                             }});
}

// A timer pending on the graph's main queue counts as a request for another frame.
bool asksForFrames(TestHost& host)
{
    return host.graph().mainQueue().nextTimerDeadline().has_value();
}

} // namespace

TEST(TimelineView, RebuildsWithTheFrameDateOnTheHostsClock)
{
    TestHost host(dateText({}), {200, 40});
    host.graph().setDateOrigin(tarvik::Date{100});
    host.advance(0.5);
    EXPECT_TRUE(host.contains(text("at 100.500")));
    // Steps add up from the origin: 100 + 0.5 + 1.25 = 101.750.
    host.advance(1.25);
    EXPECT_TRUE(host.contains(text("at 101.750")));
    EXPECT_TRUE(asksForFrames(host));
}

TEST(TimelineView, KeepsItsMinimumIntervalBetweenRebuilds)
{
    TestHost host(dateText({.minimumInterval = 0.05}), {200, 40});
    // 0.03 is short of the 0.05 interval, so the first content stays. The second step reaches
    // 0.06, and the rebuild gets that date, not 0.050.
    host.advance(0.03);
    EXPECT_TRUE(host.contains(text("at 0.000")));
    host.advance(0.03);
    EXPECT_TRUE(host.contains(text("at 0.060")));
}

TEST(TimelineView, APausedTimelineKeepsItsContentAndAsksForNoFrames)
{
    TestHost host(dateText({.paused = true}), {200, 40});
    host.advance(3);
    EXPECT_TRUE(host.contains(text("at 0.000")));
    EXPECT_FALSE(asksForFrames(host));
}
